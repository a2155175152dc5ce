#include "Platform/ChildGroup.h"
#include "Platform/ChildLifetime.h"
#include "Platform/ProcessTable.h"
#include "support/CoroutineTest.h"
#include "support/GuardedTest.h"
#include "support/RunningProcesses.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <memory>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

// A child's own children share its process group: ending the group ends them, however they
// treat the polite signals, and the count the quit's log gives is the number of processes ended.
// Only processes that are ours are ever signalled: a group's number that came round to another
// program once our members had gone leaves that program alone.
class TestChildGroups : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void theGroupIsEndedWholeAndCounted_data();
    void theGroupIsEndedWholeAndCounted();
    void anExitedChildHoldsItsNumberUntilReported();
    void whatMembersForkWhileTheGroupIsEndedEndsWithIt_data();
    void whatMembersForkWhileTheGroupIsEndedEndsWithIt();
    void aNumberTakenByAnotherProgramIsNeverSignalled_data();
    void aNumberTakenByAnotherProgramIsNeverSignalled();
};

namespace {

// A shell that leads its group, with helpers: background helpers of a non-interactive shell
// ignore SIGINT; the one in a subshell that traps them ignores SIGTERM as well.
void startLeader(QProcess &leader, const QString &helpers)
{
    leader.setProgram(QStringLiteral("/bin/sh"));
    leader.setArguments({QStringLiteral("-c"), helpers + QStringLiteral(" read line; wait")});
    ChildLifetime::endWithApplication(leader);
    leader.start();
}

// Reaps the orphan `pid` of the test once it has ended; false when it did not end within the
// bound. What the test's children leave behind comes to the test (ChildLifetime made it their
// subreaper); its own reaper may take it first, which is as good.
bool reapOrphan(qint64 pid)
{
    const QDeadlineTimer hang(QuillstemTest::hangBoundMs(10000));
    while (!hang.hasExpired()) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid_t(pid), &status, WNOHANG);
        if (reaped == pid_t(pid) || (reaped < 0 && errno == ECHILD))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return false;
}

// The running processes of the group, by name, for a failure's message.
QString describeGroup(qint64 group)
{
    return RunningProcesses::describe(ProcessTable::groupMembers(group));
}

// Starts `stranger` (a program that is none of ours) as the leader of a process group whose
// number is `number`, which must be free; false when the kernel would not hand out that number.
bool startWithNumber(QProcess &stranger, qint64 number)
{
    stranger.setProgram(QStringLiteral("/bin/sleep"));
    stranger.setArguments({QStringLiteral("300")});
    stranger.setChildProcessModifier([] { ::setpgid(0, 0); });
    // Other programs on the machine may take the number first: tried until it is ours.
    for (int attempt = 0; attempt < 200; ++attempt) {
        QFile lastPid(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
        if (!lastPid.open(QIODevice::WriteOnly))
            return false;
        lastPid.write(QByteArray::number(number - 1));
        lastPid.close();
        stranger.start();
        if (!stranger.waitForStarted())
            return false;
        // Made its group before it ran the program.
        if (stranger.processId() == number)
            return true;
        stranger.kill();
        stranger.waitForFinished();
    }
    return false;
}

} // namespace

void TestChildGroups::theGroupIsEndedWholeAndCounted_data()
{
    QTest::addColumn<bool>("leaderEndsFirst");
    // The quit's kill of a child that still runs, with its helpers.
    QTest::newRow("leader running") << false;
    // What a stopped child left behind: its helpers, once it was reaped.
    QTest::newRow("leader reaped") << true;
}

void TestChildGroups::theGroupIsEndedWholeAndCounted()
{
    QFETCH(bool, leaderEndsFirst);
    QProcess leader;
    startLeader(leader, QStringLiteral("( trap '' INT TERM; exec sleep 300 ) & sleep 301 &"));
    QVERIFY(leader.waitForStarted(QuillstemTest::hangBoundMs(10000)));
    const auto group = std::make_shared<ChildGroup>(&leader);
    QCOMPARE(group->number(), leader.processId());
    QList<qint64> helpers;
    QVERIFY(QuillstemTest::waitUntil([&] {
        helpers = RunningProcesses::descendants(leader.processId());
        return helpers.size() == 2;
    }));
    QCOMPARE(ProcessTable::groupMemberCount(group->number()), 3);
    // A session of its own: no terminal of ours to stop it on.
    QCOMPARE(ProcessTable::status(helpers.first())->session, group->number());

    if (leaderEndsFirst) {
        // Interrupted, the leader ends and leaves its helpers: the rest of the group follows it.
        QCOMPARE(group->signal(SIGINT), 3);
        leader.kill();
        QVERIFY(leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));
        QVERIFY(group->hasMembers());
        ChildLifetime::endGroup(group);
        // SIGTERM ends the one helper at once; the other is killed a second later.
        QVERIFY2(QuillstemTest::waitUntil(
                         [&] { return RunningProcesses::anyRunning(helpers).isEmpty(); },
                         QuillstemTest::hangBound(5s)),
                 qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(helpers))));
        QVERIFY(!group->hasMembers());
        QCOMPARE(ChildLifetime::killGroupsForQuit(), 0);
        return;
    }
    QCOMPARE(ChildLifetime::killGroupsForQuit(), 3);
    QVERIFY(leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    QVERIFY2(QuillstemTest::waitUntil(
                     [&] { return RunningProcesses::anyRunning(helpers).isEmpty(); }),
             qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(helpers))));
}

// What signalling a group by its number rests on: a child that has exited is reaped only when
// QProcess, on this thread, hears of it, so while it reports the child running, the child's id,
// and with it the group's number, is still the child's.
void TestChildGroups::anExitedChildHoldsItsNumberUntilReported()
{
    QProcess child;
    child.setProgram(QStringLiteral("/bin/sh"));
    child.setArguments({QStringLiteral("-c"), QStringLiteral("read line")});
    ChildLifetime::endWithApplication(child);
    child.start();
    QVERIFY(child.waitForStarted(QuillstemTest::hangBoundMs(10000)));
    const qint64 pid = child.processId();
    child.closeWriteChannel();
    // No event is processed meanwhile: nothing may reap it.
    const QDeadlineTimer hang(QuillstemTest::hangBoundMs(10000));
    while (!ProcessTable::status(pid).value_or(ProcessTable::Status{}).hasExited
           && !hang.hasExpired())
        std::this_thread::yield();
    QVERIFY2(ProcessTable::status(pid).has_value(), "the child was reaped behind QProcess's back");
    QVERIFY(ProcessTable::status(pid)->hasExited);
    QCOMPARE(child.state(), QProcess::Running);
    QVERIFY(child.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    QVERIFY(!ProcessTable::status(pid).has_value());
}

void TestChildGroups::whatMembersForkWhileTheGroupIsEndedEndsWithIt_data()
{
    QTest::addColumn<QString>("helper");
    QTest::addColumn<bool>("byTheQuit");
    // The helper's job is started only once the group is being ended, and its starter is gone.
    // Quiet: the shell's word of its terminated sleep would find the leader's pipes closed.
    const QString trapJob = QStringLiteral(
            "( trap 'sleep 600 & echo $! >> \"$JOBS\"; exit 0' TERM; echo ready >> \"$JOBS\"; "
            "while :; do sleep 0.05; done ) >/dev/null 2>&1 &");
    // Nothing polite ends it, and it starts a job every 20 ms until it is killed.
    const QString forkingLoop = QStringLiteral(
            "( trap '' INT TERM; echo ready >> \"$JOBS\"; "
            "while :; do sleep 600 & echo $! >> \"$JOBS\"; sleep 0.02; done ) >/dev/null 2>&1 &");
    QTest::newRow("a job from the SIGTERM trap, the stop's kill") << trapJob << false;
    QTest::newRow("a job from the SIGTERM trap, the quit's kill") << trapJob << true;
    QTest::newRow("a job every 20 ms, the stop's kill") << forkingLoop << false;
    QTest::newRow("a job every 20 ms, the quit's kill") << forkingLoop << true;
}

// Once the leader has gone, its group is ended by what is known of it: a process forked after
// the last look at the group (a job its helper starts when terminated, a loop that keeps forking)
// is ended too, by the kill when the stop's grace is over as by the quit's, and counted.
void TestChildGroups::whatMembersForkWhileTheGroupIsEndedEndsWithIt()
{
    QFETCH(QString, helper);
    QFETCH(bool, byTheQuit);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString jobs = folder.filePath(QStringLiteral("jobs"));
    const auto jobLines = [&jobs] {
        QFile file(jobs);
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>{};
    };
    const auto jobsStarted = [&jobLines] {
        QList<qint64> started;
        for (const QByteArray &line : jobLines()) {
            if (const qint64 pid = line.toLongLong(); pid > 0)
                started.append(pid);
        }
        return started;
    };
    QProcess leader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("JOBS"), jobs);
    leader.setProcessEnvironment(environment);
    startLeader(leader, helper);
    QVERIFY(leader.waitForStarted(QuillstemTest::hangBoundMs(10000)));
    const auto group = std::make_shared<ChildGroup>(&leader);
    const qint64 number = group->number();
    QVERIFY(QuillstemTest::waitUntil([&] { return jobLines().contains("ready"); }));

    // Asked to stop, the leader ends on the interrupt and leaves its helper behind.
    QVERIFY(group->signal(SIGINT) >= 2);
    QVERIFY(leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    ChildLifetime::endGroup(group, byTheQuit ? 600s : 1s);
    if (byTheQuit) {
        // A job runs.
        QVERIFY2(QuillstemTest::waitUntil([&] {
                     return jobLines().size() >= 3 && ProcessTable::groupMemberCount(number) >= 1;
                 }),
                 qPrintable(describeGroup(number) + QString::fromUtf8(jobLines().join(' '))));
        // Jobs end only when killed; the loop's own short sleeps come and go.
        const qsizetype running = RunningProcesses::anyRunning(jobsStarted()).size();
        const int killed = ChildLifetime::killGroupsForQuit();
        QVERIFY2(killed >= running && killed >= 1,
                 qPrintable(QStringLiteral("%1 killed of %2 jobs").arg(killed).arg(running)));
    }
    // One look at the table may miss a process forked during it: ended means every job written
    // down has ended too.
    const auto everyJobEnded = [&] {
        const QList<qint64> started = jobsStarted();
        return !started.isEmpty() && RunningProcesses::anyRunning(started).isEmpty();
    };
    QVERIFY2(QuillstemTest::waitUntil(
                     [&] { return everyJobEnded() && ProcessTable::groupMemberCount(number) == 0; },
                     QuillstemTest::hangBound(10s)),
             qPrintable(describeGroup(number)));
    QVERIFY(!group->hasMembers());
    QCOMPARE(ChildLifetime::killGroupsForQuit(), 0);
}

void TestChildGroups::aNumberTakenByAnotherProgramIsNeverSignalled_data()
{
    QTest::addColumn<bool>("byTheQuit");
    QTest::newRow("the kill a second after the leader's end") << false;
    QTest::newRow("the quit's kill") << true;
}

// A stopped child's group ends on the termination within its second, its orphans are reaped,
// and another program's process takes the number and leads a group of it: the kill that follows
// (the timer's, or the quit's) leaves it alone and does not count it.
void TestChildGroups::aNumberTakenByAnotherProgramIsNeverSignalled()
{
    QFETCH(bool, byTheQuit);
    if (!QFile(QStringLiteral("/proc/sys/kernel/ns_last_pid")).open(QIODevice::WriteOnly))
        QSKIP("Only a process that may set the next process id (root) can hand out a number.");
    QProcess leader;
    startLeader(leader, QStringLiteral("sleep 301 &"));
    QVERIFY(leader.waitForStarted(QuillstemTest::hangBoundMs(10000)));
    const auto group = std::make_shared<ChildGroup>(&leader);
    QList<qint64> helpers;
    QVERIFY(QuillstemTest::waitUntil([&] {
        helpers = RunningProcesses::descendants(leader.processId());
        return helpers.size() == 1;
    }));
    // Asked to stop, the leader ends on the interrupt; its helper does not.
    QCOMPARE(group->signal(SIGINT), 2);
    QVERIFY(leader.waitForFinished(QuillstemTest::hangBoundMs(10000)));

    // The rest of the group is ended: the helper ends on the termination and is reaped, and the
    // number is free.
    const std::chrono::milliseconds grace = byTheQuit ? 600s : QuillstemTest::hangBound(5s);
    QElapsedTimer sinceTheEnd;
    sinceTheEnd.start();
    ChildLifetime::endGroup(group, grace);
    // After the group's kill, which may come a little late.
    QTimer afterTheKill;
    afterTheKill.setSingleShot(true);
    QSignalSpy killed(&afterTheKill, &QTimer::timeout);
    afterTheKill.start(grace + 1s);
    QVERIFY(reapOrphan(helpers.first()));

    QProcess stranger;
    QVERIFY2(startWithNumber(stranger, group->number()), "the number was never handed out again");
    QCOMPARE(ProcessTable::status(stranger.processId())->group, group->number());
    QVERIFY2(std::chrono::milliseconds(sinceTheEnd.elapsed()) < grace * 9 / 10,
             "too slow: the kill may have come before the number was taken");

    if (byTheQuit) {
        QCOMPARE(ChildLifetime::killGroupsForQuit(), 0);
    } else {
        QVERIFY(killed.wait(QuillstemTest::hangBoundMs(30000)));
        QCOMPARE(ChildLifetime::killGroupsForQuit(), 0);
    }
    QVERIFY(!group->hasMembers());
    QCOMPARE(stranger.state(), QProcess::Running);
    QVERIFY(RunningProcesses::entry(stranger.processId())->isRunning);
    stranger.kill();
    QVERIFY(stranger.waitForFinished());
}

QS_REGISTER_TEST(TestChildGroups);
#include "tst_ChildGroups.moc"
