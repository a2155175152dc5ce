#include "ControlledSleep.h"
#include "Process/ProcessEngine.h"
#include "Process/ProcessRunner.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/RunningProcesses.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>
#include <thread>

using namespace std::chrono_literals;

// Cancelling runs of the stand-in toolchain, whose knobs make a child that handles, ignores or
// logs the signals it gets.
class TestProcessCancellation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void interruptedChildEndsTheRunAsCancelled();
    void childIgnoringTheInterruptIsTerminatedAfterTheWait();
    void interruptingTwiceInterruptsTwice();
    void whatEndsOnNothingPoliteIsKilledWhenTheGraceIsOver_data();
    void whatEndsOnNothingPoliteIsKilledWhenTheGraceIsOver();
    void stopTokenCancels_data();
    void stopTokenCancels();
    void stopBeforeTheChildRunsAppliesOnceItStarts();
    void stopReachesOnlyItsOwnRun();
    void endOfAnotherRunLeavesAStopWorking();
    void backgroundProcessHoldingThePipeDoesNotHangTheResult();

private:
    // Starts xcode-select with the knobs on a long answer and waits until it said "ready", so
    // that its signal knobs are in place.
    QCoro::Task<ProcessRunning::Result> startReady(ProcessRunner &runner,
                                                   QJsonObject knobs,
                                                   std::stop_token stopToken);
    // Sets the knobs for a long answer that says "ready" once its signal knobs are in place.
    bool setReadyAnswer(QJsonObject knobs);
    // Runs xcode-select with "-p", matching the answer key that setReadyAnswer sets.
    Command xcodeSelect() const;
    // The engine under the runner, on xcode-select's long answer, started: its output is kept,
    // its end noted in `end`.
    std::unique_ptr<ProcessEngine> startReadyEngine(ControlledSleep &sleep,
                                                    std::optional<ProcessEnd> &end);
    Command xcodeVersion() const;
    QString signalLog() const;
    // Wraps the task's readiness check, so a test can tell that a run has not ended yet without
    // awaiting it.
    static bool isReady(const QCoro::Task<ProcessRunning::Result> &task) { return task.isReady(); }

    // Rebuilt in init for every test, so answers set by one test never reach the next.
    std::unique_ptr<StandinRoot> m_root;
    ProcessGuard m_guard;
    QTemporaryDir m_folder;
    QString m_output;
};

bool TestProcessCancellation::setReadyAnswer(QJsonObject knobs)
{
    knobs.insert("earlyOutput", "ready\n");
    knobs.insert("delayMilliseconds", 30000);
    return m_root->setAnswer("xcode-select -p", knobs);
}

QCoro::Task<ProcessRunning::Result> TestProcessCancellation::startReady(ProcessRunner &runner,
                                                                        QJsonObject knobs,
                                                                        std::stop_token stopToken)
{
    if (!setReadyAnswer(std::move(knobs)))
        qWarning("cannot set the knobs");
    m_output.clear();
    auto task = runner.run(
            xcodeSelect(),
            [this](CommandOutputStream, const QString &text) { m_output += text; },
            {},
            stopToken);
    // The wait's result is not checked here; each caller compares m_output right after. The task
    // is returned while the child is still running.
    QuillstemTest::waitUntil([this] { return m_output == "ready\n"; });
    return task;
}

Command TestProcessCancellation::xcodeSelect() const
{
    return Command{QUrl::fromLocalFile(m_root->xcodeSelectPath()),
                   {"-p"},
                   Command::applicationEnvironment(),
                   std::nullopt};
}

// The end handler writes through a reference to `end`, so the caller's optional must outlive the
// engine. Each test declares `end` before the engine, so the engine is destroyed first.
std::unique_ptr<ProcessEngine> TestProcessCancellation::startReadyEngine(
        ControlledSleep &sleep, std::optional<ProcessEnd> &end)
{
    auto engine = std::make_unique<ProcessEngine>(
            xcodeSelect(),
            ProcessEngine::Handlers{{},
                                    [this](CommandOutputStream,
                                           const QByteArray &,
                                           const QString &text) { m_output += text; },
                                    [&end](const ProcessEnd &ended) {
                                        end = ended;
                                    }},
            sleep.function());
    engine->start();
    return engine;
}

Command TestProcessCancellation::xcodeVersion() const
{
    return Command{QUrl::fromLocalFile(m_root->xcodebuildPath()),
                   {"-version"},
                   Command::xcodeToolEnvironment(m_root->developerDirectory()),
                   std::nullopt};
}

QString TestProcessCancellation::signalLog() const
{
    QFile file(m_folder.filePath("signals.log"));
    // Before the child has logged anything there is no file, and the log reads as empty.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void TestProcessCancellation::init()
{
    m_root = std::make_unique<StandinRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    QVERIFY(m_folder.isValid());
    // m_folder lives for the whole test object, so a log left by an earlier test is removed first.
    QFile::remove(m_folder.filePath("signals.log"));
    m_output.clear();
    // Armed last, once the root is built, and checked in cleanup after every test function.
    m_guard.arm();
}

void TestProcessCancellation::cleanup()
{
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestProcessCancellation::interruptedChildEndsTheRunAsCancelled()
{
    // The child handles the interrupt and exits 0 within the second: still a cancellation.
    ControlledSleep sleep;
    ProcessRunner runner(sleep.function());
    std::stop_source stop;
    auto task = startReady(runner,
                           {{"interrupt", "exit"},
                            {"interruptExitStatus", 0},
                            {"signalLog", m_folder.filePath("signals.log")}},
                           stop.get_token());
    QCOMPARE(m_output, "ready\n");
    // The stop sends SIGINT and asks for one 1000 ms wait. The child exits 0 on its own, yet the
    // run still ends as a cancellation error.
    stop.request_stop();
    QS_AWAIT(result, std::move(task));
    QVERIFY(!result);
    QVERIFY(result.error().isCancellation());
    QCOMPARE(signalLog(), QStringLiteral("INT\n"));
    QCOMPARE(sleep.requests(), QList<std::chrono::milliseconds>{1000ms});
    sleep.releaseAll(); // the child is gone: nothing is sent
}

void TestProcessCancellation::childIgnoringTheInterruptIsTerminatedAfterTheWait()
{
    ControlledSleep sleep;
    ProcessRunner runner(sleep.function());
    std::stop_source stop;
    auto task
            = startReady(runner,
                         {{"interrupt", "ignore"}, {"signalLog", m_folder.filePath("signals.log")}},
                         stop.get_token());
    QCOMPARE(m_output, "ready\n");
    stop.request_stop();
    // The child logs SIGINT and keeps running; the run can't end while the grace wait is held.
    QVERIFY(QuillstemTest::waitUntil([&] { return signalLog() == "INT\n"; }));
    QCOMPARE(sleep.requests(), QList<std::chrono::milliseconds>{1000ms});
    QVERIFY(!isReady(task)); // ignored: nothing ends it until the second has passed

    // Ending the wait makes the runner send SIGTERM, the second line of the log, which the child
    // does not ignore.
    sleep.releaseAll();
    QS_AWAIT(result, std::move(task));
    QVERIFY(!result);
    QVERIFY(result.error().isCancellation());
    QCOMPARE(signalLog(), QStringLiteral("INT\nTERM\n"));
}

void TestProcessCancellation::interruptingTwiceInterruptsTwice()
{
    // The engine under the runner: each interrupt is sent, each with its own second of grace.
    ControlledSleep sleep;
    QVERIFY(setReadyAnswer(
            {{"interrupt", "ignore"}, {"signalLog", m_folder.filePath("signals.log")}}));
    std::optional<ProcessEnd> end;
    const std::unique_ptr<ProcessEngine> engine = startReadyEngine(sleep, end);
    QVERIFY(QuillstemTest::waitUntil([this] { return m_output == "ready\n"; }));
    // Each interrupt sends SIGINT and asks for a grace wait of its own, so two interrupts give two
    // requests.
    engine->interrupt();
    QVERIFY(QuillstemTest::waitUntil([&] { return signalLog() == "INT\n"; }));
    engine->interrupt();
    QVERIFY(QuillstemTest::waitUntil([&] { return signalLog() == "INT\nINT\n"; }));
    QCOMPARE(sleep.requests().size(), 2);
    sleep.releaseAll();
    QVERIFY(QuillstemTest::waitUntil([&] { return end.has_value(); }));
    // Only the start of the log is pinned; lines may follow TERM.
    QVERIFY(signalLog().startsWith("INT\nINT\nTERM\n"));
    QCOMPARE(end->kind(), ProcessEnd::Kind::killedBySignal);
    QCOMPARE(end->signal(), SIGTERM);
    // The engine reports the same end it passed to the handler.
    QCOMPARE(engine->end(), end);
}

void TestProcessCancellation::whatEndsOnNothingPoliteIsKilledWhenTheGraceIsOver_data()
{
    QTest::addColumn<QString>("interrupt");
    QTest::addColumn<QString>("terminate");
    QTest::addColumn<bool>("stoppedFirst");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("killed");
    // Columns: how the child treats SIGINT and SIGTERM, whether it is stopped with SIGSTOP first,
    // whether the engine terminates without an interrupt first, and whether SIGKILL is the
    // expected end.
    QTest::newRow("ignores SIGINT and SIGTERM") << "ignore"
                                                << "ignore" << false << false << true;
    // SIGCONT comes with the termination: what the stopped child had pending then ends it.
    QTest::newRow("stopped, ends on the interrupt once continued")
            << "exit"
            << "default" << true << false << false;
    // Terminate here, rather than interrupt, is what the force column selects.
    QTest::newRow("stopped and ignoring everything, force stopped")
            << "ignore"
            << "ignore" << true << true << true;
}

// However the child treats the polite signals, or however it is stopped, a stop is over when its
// grace is: the child, and its group, are killed then.
void TestProcessCancellation::whatEndsOnNothingPoliteIsKilledWhenTheGraceIsOver()
{
    QFETCH(QString, interrupt);
    QFETCH(QString, terminate);
    QFETCH(bool, stoppedFirst);
    QFETCH(bool, force);
    QFETCH(bool, killed);
    ControlledSleep sleep;
    QVERIFY(setReadyAnswer({{"interrupt", interrupt},
                            {"interruptExitStatus", 3},
                            {"terminate", terminate},
                            {"signalLog", m_folder.filePath("signals.log")}}));
    std::optional<ProcessEnd> end;
    const std::unique_ptr<ProcessEngine> engine = startReadyEngine(sleep, end);
    QVERIFY(QuillstemTest::waitUntil([this] { return m_output == "ready\n"; }));
    if (stoppedFirst) {
        // The child is found among this test's descendants by name; exactly one must be
        // xcode-select.
        QList<qint64> children = RunningProcesses::descendants(QCoreApplication::applicationPid());
        children.removeIf([](qint64 pid) {
            return RunningProcesses::entry(pid).value_or(RunningProcesses::Entry{}).name
                    != QStringLiteral("xcode-select");
        });
        QCOMPARE(children.size(), 1);
        ::kill(pid_t(children.first()), SIGSTOP);
        QVERIFY(QuillstemTest::waitUntil([&] {
            return RunningProcesses::entry(children.first())
                    .value_or(RunningProcesses::Entry{})
                    .isStopped;
        }));
    }

    if (force) {
        // Terminating asks for no grace wait, so the kill depends only on the engine's own stop
        // grace.
        engine->terminate();
        QVERIFY(sleep.requests().isEmpty());
    } else {
        engine->interrupt();
        QCOMPARE(sleep.requests(), QList<std::chrono::milliseconds>{1000ms});
        // Ends the interrupt's grace wait; the termination follows it.
        sleep.releaseFirst();
    }
    // The kill comes as the grace ends; the bound catches only one that never comes, however
    // long a busy machine keeps the timer and the reaping waiting.
    QVERIFY2(QuillstemTest::waitUntil([&] { return end.has_value(); },
                                      QuillstemTest::hangBound(ProcessEngine::stopGrace + 20s)),
             qPrintable(signalLog()));
    // In the middle row the continued child exits with status 3 on the pending interrupt, so its
    // end is not SIGKILL. The other rows must end by SIGKILL.
    QCOMPARE(end->kind() == ProcessEnd::Kind::killedBySignal && end->signal() == SIGKILL, killed);
}

void TestProcessCancellation::stopTokenCancels_data()
{
    QTest::addColumn<bool>("fromAnotherThread");
    QTest::newRow("stop on the runner's thread") << false;
    QTest::newRow("stop from another thread") << true;
}

void TestProcessCancellation::stopTokenCancels()
{
    QFETCH(bool, fromAnotherThread);
    QVERIFY(m_root->setAnswer("xcode-select -p",
                              {{"earlyOutput", "ready\n"}, {"delayMilliseconds", 30000}}));
    ProcessRunner runner;
    std::stop_source source;
    auto task = runner.run(
            xcodeSelect(),
            [this](CommandOutputStream, const QString &text) { m_output += text; },
            {},
            source.get_token());
    QVERIFY(QuillstemTest::waitUntil([this] { return m_output == "ready\n"; }));
    if (fromAnotherThread)
        std::thread([&source] { source.request_stop(); }).join();
    else
        source.request_stop();
    QS_AWAIT(result, std::move(task));
    QVERIFY(!result);
    QVERIFY(result.error().isCancellation());
}

void TestProcessCancellation::stopBeforeTheChildRunsAppliesOnceItStarts()
{
    QVERIFY(m_root->setAnswer("xcode-select -p", {{"delayMilliseconds", 30000}}));
    ProcessRunner runner;
    int launches = 0;
    std::stop_source stop;
    // The third argument counts launches.
    auto task = runner.run(
            xcodeSelect(), {}, [&] { ++launches; }, stop.get_token());
    stop.request_stop(); // no event has been processed: the child is at most starting
    QS_AWAIT(result, std::move(task));
    QVERIFY(!result);
    QVERIFY(result.error().isCancellation());
    // The stop requested before the child ran still leads to exactly one launch, and then the run
    // still ends as a cancellation.
    QCOMPARE(launches, 1);
}

void TestProcessCancellation::stopReachesOnlyItsOwnRun()
{
    QVERIFY(m_root->setAnswer("xcodebuild -version",
                              {{"earlyOutput", "first\n"}, {"delayMilliseconds", 30000}}));
    QVERIFY(m_root->setAnswer("xcode-select -p",
                              {{"earlyOutput", "second\n"}, {"delayMilliseconds", 30000}}));
    ProcessRunner runner;
    std::stop_source firstStop;
    std::stop_source secondStop;
    QString output;
    const auto collect = [&](CommandOutputStream, const QString &text) {
        output += text;
    };
    auto first = runner.run(xcodeVersion(), collect, {}, firstStop.get_token());
    auto second = runner.run(xcodeSelect(), collect, {}, secondStop.get_token());
    // Both runs share one runner and one output; waiting for both words makes sure both children
    // are running before either is stopped.
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return output.contains("first") && output.contains("second"); }));

    secondStop.request_stop();
    QS_AWAIT(secondResult, std::move(second));
    QVERIFY(secondResult.error().isCancellation());
    // Stopping the second run leaves the first running.
    QVERIFY(!isReady(first));

    firstStop.request_stop();
    QS_AWAIT(firstResult, std::move(first));
    QVERIFY(firstResult.error().isCancellation());
}

void TestProcessCancellation::endOfAnotherRunLeavesAStopWorking()
{
    // The older run waits for a gate file, the newer one for 30 seconds.
    const QString gate = m_folder.filePath("gate");
    // The older run polls every 10 ms for the gate file, whose path is passed as $0, and then
    // prints "older". It is run without a stop token.
    const Command older{QUrl::fromLocalFile("/bin/sh"),
                        {"-c", "while [ ! -e \"$0\" ]; do sleep 0.01; done; echo older", gate},
                        {{"PATH", "/usr/bin:/bin"}},
                        std::nullopt};
    QVERIFY(m_root->setAnswer("xcode-select -p",
                              {{"earlyOutput", "newer\n"}, {"delayMilliseconds", 30000}}));
    ProcessRunner runner;
    QString output;
    std::stop_source stop;
    auto first = runner.run(older);
    auto second = runner.run(
            xcodeSelect(),
            [&](CommandOutputStream, const QString &text) { output += text; },
            {},
            stop.get_token());
    QVERIFY(QuillstemTest::waitUntil([&] { return output == "newer\n"; }));

    QFile file(gate);
    // Opening for writing creates the gate file, which lets the older run finish normally.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QS_AWAIT(firstResult, std::move(first));
    QVERIFY_EXPECTED(firstResult);
    QCOMPARE(firstResult->standardOutput, QStringLiteral("older\n"));

    // The older run has ended, and the newer run's stop must still cancel it.
    stop.request_stop();
    QS_AWAIT(secondResult, std::move(second));
    QVERIFY(secondResult.error().isCancellation());
}

void TestProcessCancellation::backgroundProcessHoldingThePipeDoesNotHangTheResult()
{
    // The knob makes the child leave a background process behind. The await below must finish with
    // the normal result all the same.
    QVERIFY(m_root->setAnswer("xcode-select -p", {{"backgroundHolder", true}}));
    ProcessRunner runner;
    QS_AWAIT(result, runner.run(xcodeSelect()));
    QVERIFY_EXPECTED(result);
    QCOMPARE(result->standardOutput, m_root->developerDirectory() + "\n");
}

QS_REGISTER_TEST(TestProcessCancellation);
#include "tst_ProcessCancellation.moc"
