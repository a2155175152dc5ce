/*
 * MacApplicationSession is tested over a FakeApplication with process identifier 4242, a
 * FakeWorkspace that can report terminations by process identifier, and a FakeClock whose sleeps
 * are counted and can be hooked. A session ends either when the workspace reports its process
 * terminated, or when its poll, sleeping 250 ms between looks, finds the application no longer
 * running. stop() asks the application to quit, looks every 50 ms for about a second, then forces
 * it; forceStop() sends no polite request. init() rebuilds all three fakes, so counts and hooks
 * start fresh in every test.
 */
#include "Execution/MacApplicationSession.h"
#include "support/CoroutineTest.h"
#include "support/FakeClock.h"
#include "support/FakeWorkspace.h"
#include "support/TestMain.h"

#include <cerrno>

using namespace std::chrono_literals;

// The session of an application opened on this Mac, over a fake application and workspace.
class TestMacApplicationSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void runningTest_data();
    void runningTest();
    void applicationAlreadyGoneEndsAtBirth();
    void terminationReportForItsProcessEndsIt();
    void pollEndsItWhenNoReportCame();
    void stopWhenTheApplicationQuits();
    void stopForcesAnApplicationThatIgnoresTheRequest();
    void refusedQuitRequestIsForcedAtOnce();
    void stopWaitsWithoutLimitForASurvivor();
    void forceStopWaitsAboutASecondAtMost();
    void requestStopTwiceAsksTwiceAndNothingAfterTheEnd();
    void everyWaiterGetsTheSameEmptyTermination();

private:
    std::shared_ptr<FakeApplication> m_application;
    std::unique_ptr<FakeWorkspace> m_workspace;
    FakeClock m_clock;
};

void TestMacApplicationSession::init()
{
    m_application = std::make_shared<FakeApplication>(4242);
    m_workspace = std::make_unique<FakeWorkspace>();
    m_clock = FakeClock();
}

// The table pins isRunning() down. Signal 0 succeeding, or failing with EPERM because the process
// exists but is someone else's, means running. ESRCH, a reported termination, or a process
// identifier of zero or less means not running.
void TestMacApplicationSession::runningTest_data()
{
    QTest::addColumn<qint32>("pid");
    QTest::addColumn<bool>("terminated");
    QTest::addColumn<int>("signalZero");
    QTest::addColumn<bool>("running");
    QTest::newRow("exists") << 4242 << false << 0 << true;
    QTest::newRow("belongs to another user (EPERM)") << 4242 << false << EPERM << true;
    QTest::newRow("no such process") << 4242 << false << ESRCH << false;
    QTest::newRow("reported terminated") << 4242 << true << 0 << false;
    QTest::newRow("process identifier 0") << 0 << false << 0 << false;
    QTest::newRow("negative process identifier") << -1 << false << 0 << false;
}

void TestMacApplicationSession::runningTest()
{
    QFETCH(qint32, pid);
    QFETCH(bool, terminated);
    QFETCH(int, signalZero);
    QFETCH(bool, running);
    FakeApplication application(pid);
    application.terminated = terminated;
    application.signalZeroAnswer = signalZero;
    QCOMPARE(application.isRunning(), running);
}

void TestMacApplicationSession::applicationAlreadyGoneEndsAtBirth()
{
    m_application->signalZeroAnswer = ESRCH;
    MacApplicationSession session(m_application, m_workspace.get(), m_clock.clock());
    // Signal 0 already answers ESRCH when the session is made, so it has ended before any poll or
    // report. It still reports its process identifier and an empty termination.
    QVERIFY(session.hasEnded());
    QCOMPARE(session.processIdentifier(), std::optional<qint32>(4242));
    QS_AWAIT(termination, session.waitForExit());
    QCOMPARE(termination, ExecutionTermination{});
}

void TestMacApplicationSession::terminationReportForItsProcessEndsIt()
{
    // The poll never finds it gone: only the report can end the session.
    m_clock.state().holdUntil = [] {
        return false;
    };
    MacApplicationSession session(m_application, m_workspace.get(), m_clock.clock());
    // A report for another process identifier must be ignored.
    m_workspace->reportTerminated(777);
    QCoreApplication::processEvents();
    QVERIFY(!session.hasEnded());
    m_workspace->reportTerminated(4242);
    QVERIFY(QuillstemTest::waitUntil([&] { return session.hasEnded(); }));
    m_clock.state().holdUntil = nullptr;
}

void TestMacApplicationSession::pollEndsItWhenNoReportCame()
{
    // onSleep receives the zero-based index of each sleep, so index 2 is the third quarter second,
    // and the look after it finds the application gone.
    m_clock.state().onSleep = [&](qsizetype index) {
        if (index == 2)
            m_application->signalZeroAnswer = ESRCH;
    };
    MacApplicationSession session(m_application, m_workspace.get(), m_clock.clock());
    QVERIFY(QuillstemTest::waitUntil([&] { return session.hasEnded(); }));
    // Ended at the look after the third quarter second; nothing polls after that.
    QCOMPARE(m_clock.sleeps(), QList<std::chrono::milliseconds>(3, 250ms));
    for (int turn = 0; turn < 3; ++turn) // a late hand-off takes a few turns
        QCoreApplication::processEvents();
    // Still three after the turns, so no poll continues once the session has ended.
    QCOMPARE(m_clock.sleepCount(), 3);
}

void TestMacApplicationSession::stopWhenTheApplicationQuits()
{
    m_clock.state().holdUntil = [] {
        return false;
    }; // keep the poll out of the way
    MacApplicationSession session(m_application, m_workspace.get(), m_clock.clock());
    m_clock.state().holdUntil = nullptr;
    // This application quits on the polite request, so stop() needs neither forcing nor any wait.
    m_application->onTerminate = [&] {
        m_application->terminated = true;
    };
    QVERIFY(QuillstemTest::runTask(session.stop()));
    QVERIFY(session.hasEnded());
    QCOMPARE(m_application->terminateRequests, 1);
    QCOMPARE(m_application->forceTerminateRequests, 0);
    // Gone at the first look: no sleep.
    QCOMPARE(m_clock.sleepsOf(50ms), 0);
}

void TestMacApplicationSession::stopForcesAnApplicationThatIgnoresTheRequest()
{
    MacApplicationSession session(m_application, m_workspace.get(), m_clock.clock());
    // The polite request changes nothing here; only forcing ends it.
    m_application->onForceTerminate = [&] {
        m_application->terminated = true;
    };
    QVERIFY(QuillstemTest::runTask(session.stop()));
    QVERIFY(session.hasEnded());
    QCOMPARE(m_application->terminateRequests, 1);
    QCOMPARE(m_application->forceTerminateRequests, 1);
    // About a second of looking before forcing; gone at the first look after it.
    QCOMPARE(m_clock.sleepsOf(50ms), 20);
}

void TestMacApplicationSession::refusedQuitRequestIsForcedAtOnce()
{
    MacApplicationSession session(m_application, m_workspace.get(), m_clock.clock());
    // With the request refused there is nothing to wait for, so stop() forces at once without a
    // single 50 ms sleep.
    m_application->acceptsTerminate = false;
    m_application->onForceTerminate = [&] {
        m_application->terminated = true;
    };
    QVERIFY(QuillstemTest::runTask(session.stop()));
    QCOMPARE(m_application->terminateRequests, 1);
    QCOMPARE(m_application->forceTerminateRequests, 1);
    QCOMPARE(m_clock.sleepsOf(50ms), 0);
}

void TestMacApplicationSession::stopWaitsWithoutLimitForASurvivor()
{
    MacApplicationSession session(m_application, m_workspace.get(), m_clock.clock());
    bool stopped = false;
    // stop() runs as its own task so the test can watch it without awaiting it.
    auto stopping = [](MacApplicationSession *s, bool *done) -> QCoro::Task<> {
        co_await s->stop();
        *done = true;
    }(&session, &stopped);
    QVERIFY(QuillstemTest::waitUntil([&] {
        // Forty sleeps are twenty before forcing and twenty after it. The application still
        // survives, and stop() has not returned.
        return m_application->forceTerminateRequests == 1 && m_clock.sleepsOf(50ms) == 40;
    }));
    QVERIFY(!stopped);
    // Only the workspace's report ends the session and lets stop() finish.
    m_workspace->reportTerminated(4242);
    QVERIFY(QuillstemTest::waitUntil([&] { return stopped; }));
}

void TestMacApplicationSession::forceStopWaitsAboutASecondAtMost()
{
    MacApplicationSession session(m_application, m_workspace.get(), m_clock.clock());
    // Counted from here, so only forceStop()'s own looking is measured.
    const qsizetype before = m_clock.sleepsOf(50ms);
    QVERIFY(QuillstemTest::runTask(session.forceStop()));
    QCOMPARE(m_application->forceTerminateRequests, 1);
    QCOMPARE(m_application->terminateRequests, 0);
    // Twenty looks at 50 ms, then forceStop() returns although the application survives, leaving
    // the session not ended.
    QCOMPARE(m_clock.sleepsOf(50ms) - before, 20);
    QVERIFY(!session.hasEnded());
}

void TestMacApplicationSession::requestStopTwiceAsksTwiceAndNothingAfterTheEnd()
{
    MacApplicationSession session(m_application, m_workspace.get(), m_clock.clock());
    // Each requestStop() sends its own request; repeated calls are not merged.
    session.requestStop();
    session.requestStop();
    QCOMPARE(m_application->terminateRequests, 2);
    m_workspace->reportTerminated(4242);
    QVERIFY(QuillstemTest::waitUntil([&] { return session.hasEnded(); }));
    // Once the session has ended, requestStop(), stop() and forceStop() send nothing, so the
    // counts below stay where they were.
    session.requestStop();
    QVERIFY(QuillstemTest::runTask(session.stop()));
    QVERIFY(QuillstemTest::runTask(session.forceStop()));
    QCOMPARE(m_application->terminateRequests, 2);
    QCOMPARE(m_application->forceTerminateRequests, 0);
}

void TestMacApplicationSession::everyWaiterGetsTheSameEmptyTermination()
{
    MacApplicationSession session(m_application, m_workspace.get(), m_clock.clock());
    QList<ExecutionTermination> received;
    auto wait = [](MacApplicationSession *s, QList<ExecutionTermination> *out) -> QCoro::Task<> {
        out->append(co_await s->waitForExit());
    };
    auto a = wait(&session, &received);
    auto b = wait(&session, &received);
    auto c = wait(&session, &received);
    m_workspace->reportTerminated(4242);
    // The duplicate report must not deliver a second result to any waiter.
    m_workspace->reportTerminated(4242);
    QVERIFY(QuillstemTest::waitUntil([&] { return received.size() == 3; }));
    for (int turn = 0; turn < 3; ++turn) // a late hand-off takes a few turns
        QCoreApplication::processEvents();
    QCOMPARE(received, QList<ExecutionTermination>(3, ExecutionTermination{}));
    // A waiter arriving after the end gets the same empty termination, with no status.
    QS_AWAIT(later, session.waitForExit());
    QCOMPARE(later.terminationStatus, std::nullopt);
}

QS_REGISTER_TEST(TestMacApplicationSession);
#include "tst_MacApplicationSession.moc"
