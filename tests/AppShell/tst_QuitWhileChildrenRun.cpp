#include "ApplicationProcess.h"
#include "ControllingTerminal.h"
#include "ExitHolder.h"
#include "OperationHistory.h"
#include "SampleRun.h"
#include "support/CoroutineTest.h"
#include "support/GuardedTest.h"
#include "support/RunningProcesses.h"
#include "support/StandinRoot.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

// The `quillstem` executable quitting while a window still awaits a child: the configuration
// window lists the installed Xcodes as it opens, asking xcode-select first. What awaits the child
// must end before the program does; under the sanitizers a coroutine left suspended is reported
// as a leak, which fails the run.
class TestQuitWhileChildrenRun : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void quittingDuringTheConfigurationWindowsDiscovery_data();
    void quittingDuringTheConfigurationWindowsDiscovery();
    void signalsTogetherStopTheRunAsOne_data();
    void signalsTogetherStopTheRunAsOne();
    void aStoppedBuildEndsEveryProcessItStarted_data();
    void aStoppedBuildEndsEveryProcessItStarted();
    void aStopEndsABuildWhateverItsStepDoes_data();
    void aStopEndsABuildWhateverItsStepDoes();
    void aQuitWhileAGroupIsStillBeingEndedExitsCleanly_data();
    void aQuitWhileAGroupIsStillBeingEndedExitsCleanly();
};

namespace {

// The processes below the application that a build runs; xcrun's simulator queries come and go.
QList<qint64> buildTree(qint64 application)
{
    QList<qint64> tree = RunningProcesses::descendants(application);
    tree.removeIf([](qint64 pid) {
        const auto entry = RunningProcesses::entry(pid);
        return !entry || entry->name == QStringLiteral("xcrun");
    });
    return tree;
}

// The log of the last run the home's application wrote.
QString lastRunLog(const QTemporaryDir &home)
{
    QFile log(home.filePath(QStringLiteral(".local/share/Quillstem/Logs/last-run.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

bool isIdle(const QString &socketPath)
{
    const auto status = SocketRoundTrip::request(
            socketPath, QuillstemCommandRequest::forCommand(QuillstemCommandName::status));
    return status && status->status && status->status->activity == QStringLiteral("idle");
}

std::optional<QuillstemCommandResponse> startOperation(const QString &socketPath,
                                                       QuillstemRequestedOperation operation)
{
    QuillstemCommandRequest start
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::start);
    start.operation = operation;
    return SocketRoundTrip::request(socketPath, start);
}

} // namespace

void TestQuitWhileChildrenRun::quittingDuringTheConfigurationWindowsDiscovery_data()
{
    QTest::addColumn<QString>("interrupt");
    QTest::addColumn<QString>("terminate");
    QTest::newRow("xcode-select ends on SIGINT") << "default"
                                                 << "default";
    QTest::newRow("xcode-select ignores SIGINT") << "ignore"
                                                 << "default";
    // Only a kill ends it: quitting is bounded all the same, and the child goes with Quillstem.
    QTest::newRow("xcode-select ignores SIGINT and SIGTERM") << "ignore"
                                                             << "ignore";
}

void TestQuitWhileChildrenRun::quittingDuringTheConfigurationWindowsDiscovery()
{
    QFETCH(QString, interrupt);
    QFETCH(QString, terminate);
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QVERIFY(root.setAnswer(QStringLiteral("xcode-select -p"),
                           {{QStringLiteral("delayMilliseconds"), 120000},
                            {QStringLiteral("interrupt"), interrupt},
                            {QStringLiteral("terminate"), terminate}}));
    QTemporaryDir home;
    // Past the walkthrough, so that reopening shows the configuration window.
    const QString settings = home.filePath(QStringLiteral(".config/Quillstem/Quillstem.conf"));
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    QFile written(settings);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write("[General]\nonboarding.hasCompleted=true\n");
    written.close();

    const QString socketPath = home.filePath(QStringLiteral("q.sock"));
    const QProcessEnvironment environment
            = ApplicationProcess::environment(home.path(), socketPath, root.path());
    ApplicationProcess::Process application;
    QVERIFY(ApplicationProcess::start(application, environment, {}));
    QVERIFY(QuillstemTest::waitUntil([&] { return QFileInfo::exists(socketPath); }));
    // Started again from the desktop, it asks the running one to reopen and quits.
    QProcess again;
    QVERIFY(ApplicationProcess::start(again, environment, {}));
    QVERIFY(again.waitForFinished(QuillstemTest::hangBoundMs(30000)));
    QCOMPARE(again.exitCode(), 0);

    QList<qint64> xcodeSelect;
    const auto askingXcodeSelect = [&] {
        xcodeSelect = RunningProcesses::descendants(application.processId());
        xcodeSelect.removeIf([](qint64 pid) {
            const auto entry = RunningProcesses::entry(pid);
            return !entry || entry->name != QStringLiteral("xcode-select");
        });
        return !xcodeSelect.isEmpty();
    };
    QVERIFY2(QuillstemTest::waitUntil(askingXcodeSelect), "the window never asked xcode-select");

    ::kill(pid_t(application.processId()), SIGTERM);
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(20000)));
    QCOMPARE(application.exitStatus(), QProcess::NormalExit);
    // What a sanitizer found is in its report; the log says the rest.
    QVERIFY2(application.exitCode() == 0,
             application.readAllStandardError().right(4000).constData());
    // No child outlives the application.
    QVERIFY2(QuillstemTest::waitUntil(
                     [&] { return RunningProcesses::anyRunning(xcodeSelect).isEmpty(); }),
             qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(xcodeSelect))));
}

void TestQuitWhileChildrenRun::signalsTogetherStopTheRunAsOne_data()
{
    QTest::addColumn<QList<int>>("delivered");
    QTest::newRow("two SIGTERM at once") << QList<int>{SIGTERM, SIGTERM};
    QTest::newRow("SIGTERM and SIGINT at once") << QList<int>{SIGTERM, SIGINT};
    // Sent until it has gone: none may find the process without its handler.
    QTest::newRow("a flood of SIGTERM") << QList<int>{};
}

void TestQuitWhileChildrenRun::signalsTogetherStopTheRunAsOne()
{
    QFETCH(QList<int>, delivered);
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QTemporaryDir home;
    const QString socketPath = home.filePath(QStringLiteral("q.sock"));
    ApplicationProcess::Process application;
    QVERIFY(ApplicationProcess::launch(application, home.path(), socketPath, root.path()));
    QVERIFY(SampleRun::start(root, socketPath));

    const pid_t pid = pid_t(application.processId());
    if (delivered.isEmpty()) {
        // Unreaped, the process keeps its id: no other process is signalled.
        const QDeadlineTimer hang(60000);
        while (application.state() != QProcess::NotRunning && !hang.hasExpired()) {
            for (int sent = 0; sent < 200; ++sent)
                ::kill(pid, SIGTERM);
            application.waitForFinished(1);
        }
    } else {
        for (const int signal : std::as_const(delivered))
            ::kill(pid, signal);
    }
    QVERIFY(application.state() == QProcess::NotRunning || application.waitForFinished(60000));
    QCOMPARE(application.exitStatus(), QProcess::NormalExit);
    QCOMPARE(application.exitCode(), 0);
    // What a restart reads: the run stopped as the user asked, not cut off.
    QCOMPARE(OperationHistory::newest(home), OperationHistory::stoppedByUser());
}

void TestQuitWhileChildrenRun::aStoppedBuildEndsEveryProcessItStarted_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("Stop") << "stop";
    QTest::newRow("SIGTERM quit") << "quit";
    QTest::newRow("SIGTERM flood quit") << "flood";
    // Started from a terminal that is then closed: the hangup is a quit.
    QTest::newRow("SIGHUP quit, the terminal closed") << "hangup";
}

// Stopping a build ends what its script started as well, whatever those ignore, and a quit does
// not wait for them any longer than for the build.
void TestQuitWhileChildrenRun::aStoppedBuildEndsEveryProcessItStarted()
{
    QFETCH(QString, end);
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QVERIFY(root.startHelpersWithBuilds());
    QVERIFY(root.setSampleSection(QStringLiteral("build"),
                                  {{QStringLiteral("durationMilliseconds"), 120000}}));
    QTemporaryDir home;
    const QString socketPath = home.filePath(QStringLiteral("q.sock"));
    ControllingTerminal terminal;
    QVERIFY(terminal.isValid());
    ApplicationProcess::Process application;
    if (end == QStringLiteral("hangup"))
        terminal.attach(application);
    QVERIFY(ApplicationProcess::launch(application, home.path(), socketPath, root.path()));
    const auto created = SampleRun::createConfiguration(root, socketPath, QStringLiteral("Sample"));
    QVERIFY(created && created->ok);
    const auto started = startOperation(socketPath, QuillstemRequestedOperation::run);
    QVERIFY(started && started->ok);

    QList<qint64> tree;
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 tree = buildTree(application.processId());
                 return StandinRoot::buildHelpersIn(tree) == 3;
             }),
             qPrintable(RunningProcesses::describe(buildTree(application.processId()))));

    const pid_t pid = pid_t(application.processId());
    if (end == QStringLiteral("stop")) {
        const auto stopped = SocketRoundTrip::request(
                socketPath, QuillstemCommandRequest::forCommand(QuillstemCommandName::stop));
        QVERIFY(stopped && stopped->ok);
        QVERIFY(QuillstemTest::waitUntil([&] { return isIdle(socketPath); }));
    } else {
        const QDeadlineTimer hang(QuillstemTest::hangBoundMs(30000));
        if (end == QStringLiteral("hangup"))
            terminal.hangUp();
        else
            do {
                for (int sent = 0; sent < (end == QStringLiteral("flood") ? 200 : 1); ++sent)
                    ::kill(pid, SIGTERM);
            } while (end == QStringLiteral("flood") && !application.waitForFinished(1)
                     && !hang.hasExpired());
        const ApplicationProcess::Ended ended = ApplicationProcess::waitForQuit(application);
        QVERIFY2(ended.inTime, "the quit never ended");
        QVERIFY2(ended.failure.isEmpty(), qPrintable(ended.failure));
    }
    // Nothing of the build's tree is left, not even what ignores every polite signal.
    QVERIFY2(QuillstemTest::waitUntil([&] { return RunningProcesses::anyRunning(tree).isEmpty(); },
                                      QuillstemTest::hangBound(std::chrono::seconds(5))),
             qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(tree))));

    if (end == QStringLiteral("stop")) {
        ::kill(pid, SIGTERM);
        QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(20000)));
    }
    QCOMPARE(OperationHistory::newest(home), OperationHistory::stoppedByUser());
}

void TestQuitWhileChildrenRun::aStopEndsABuildWhateverItsStepDoes_data()
{
    QTest::addColumn<QString>("step");
    // The step's own message about the terminal, which it meets as when Quillstem was started
    // without one: a build step is never a background job of Quillstem's terminal, which the
    // kernel would stop.
    QTest::addColumn<QString>("says");
    const QString noTerminal = QStringLiteral("/dev/tty: No such device or address");
    QTest::newRow("reads /dev/tty") << "read -r answer < /dev/tty" << noTerminal;
    QTest::newRow("runs stty -echo < /dev/tty") << "stty -echo < /dev/tty" << noTerminal;
    QTest::newRow("writes to /dev/tty under stty tostop")
            << "echo 'Password:' > /dev/tty" << noTerminal;
    // The build it runs then ignores them too: only the kill when the grace is over ends it.
    QTest::newRow("ignores SIGINT and SIGTERM") << "trap '' INT TERM" << QString();
    QTest::newRow("stops itself with SIGSTOP") << "kill -STOP $$" << QString();
}

// Started from a terminal, in its foreground, Quillstem runs a build whose script starts helpers
// and then does what a step may do to a terminal or to signals: a Stop ends the run within its
// grace all the same, nothing of the script's tree is left, and the next build is taken.
void TestQuitWhileChildrenRun::aStopEndsABuildWhateverItsStepDoes()
{
    QFETCH(QString, step);
    QFETCH(QString, says);
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    const QString stepDone = root.path() + QStringLiteral("/step-done");
    QVERIFY(root.startHelpersWithBuilds(step + QStringLiteral("; : > '%1'").arg(stepDone)));
    QVERIFY(root.setSampleSection(QStringLiteral("build"),
                                  {{QStringLiteral("durationMilliseconds"), 120000}}));
    ControllingTerminal terminal;
    QVERIFY(terminal.isValid());
    QVERIFY(terminal.stopBackgroundWriters());
    QTemporaryDir home;
    const QString socketPath = home.filePath(QStringLiteral("q.sock"));
    ApplicationProcess::Process application;
    terminal.attach(application);
    QVERIFY(ApplicationProcess::launch(application, home.path(), socketPath, root.path()));
    const auto created = SampleRun::createConfiguration(root, socketPath, QStringLiteral("Sample"));
    QVERIFY(created && created->ok);
    const auto started = startOperation(socketPath, QuillstemRequestedOperation::build);
    QVERIFY(started && started->ok);

    // The step has done its part: it went on to the build, or it is stopped.
    QList<qint64> tree;
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 tree = buildTree(application.processId());
                 const bool stopped = std::ranges::any_of(tree, [](qint64 process) {
                     const auto entry = RunningProcesses::entry(process);
                     return entry && entry->isStopped;
                 });
                 return StandinRoot::buildHelpersIn(tree) == 3
                         && ((QFileInfo::exists(stepDone) && StandinRoot::buildIn(tree))
                             || stopped);
             }),
             qPrintable(RunningProcesses::describe(buildTree(application.processId()))));

    const auto stopped = SocketRoundTrip::request(
            socketPath, QuillstemCommandRequest::forCommand(QuillstemCommandName::stop));
    QVERIFY(stopped && stopped->ok);
    // The grace is 5 s; a Stop that depends on the step would never end.
    QVERIFY2(QuillstemTest::waitUntil([&] { return isIdle(socketPath); },
                                      QuillstemTest::hangBound(std::chrono::seconds(10))),
             "the run was still stopping");
    // Written on a queue of its own.
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 return OperationHistory::newest(home) == OperationHistory::stoppedByUser();
             }),
             qPrintable(OperationHistory::newest(home).join(QLatin1String(": "))));
    QVERIFY2(QuillstemTest::waitUntil([&] { return RunningProcesses::anyRunning(tree).isEmpty(); },
                                      QuillstemTest::hangBound(std::chrono::seconds(5))),
             qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(tree))));
    if (!says.isEmpty()) {
        QVERIFY2(QuillstemTest::waitUntil([&] { return lastRunLog(home).contains(says); }),
                 qPrintable(lastRunLog(home)));
    }

    // A plain build this time, which ends by itself: the quit has nothing to wait for.
    QVERIFY(root.wrapTool(root.xcodebuildPath(), QStringLiteral(":")));
    QVERIFY(root.setSampleSection(QStringLiteral("build"), {}));
    const auto again = startOperation(socketPath, QuillstemRequestedOperation::build);
    QVERIFY2(again && again->ok,
             again && again->error ? qPrintable(again->error->message) : "no answer");
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return OperationHistory::newest(home).first() == QStringLiteral("succeeded"); }));
    ::kill(pid_t(application.processId()), SIGTERM);
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(20000)));
    QCOMPARE(application.exitStatus(), QProcess::NormalExit);
    QCOMPARE(application.exitCode(), 0);
}

void TestQuitWhileChildrenRun::aQuitWhileAGroupIsStillBeingEndedExitsCleanly_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("SIGTERM") << "quit";
    QTest::newRow("SIGHUP, the terminal closed") << "hangup";
    QTest::newRow("a Stop, then SIGTERM") << "stop";
}

// Every process of the build ignores or blocks the interrupt and the termination, and one of them,
// once killed, is held at the threshold of its end by a tracer of the test's own. The quit, its
// grace cut to nothing, kills the build's group; the build's leader dies at once, and its end asks
// for the rest of its group to be ended while that helper is still a live member of it: always long
// after the quit's kill, on any machine. That end is a kill at once, and whatever is left of the
// groups is released before main returns: the program exits cleanly, however its exit's handlers
// are ordered.
void TestQuitWhileChildrenRun::aQuitWhileAGroupIsStillBeingEndedExitsCleanly()
{
    QFETCH(QString, end);
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    const QString helperFile = root.path() + QStringLiteral("/helper");
    // The helper blocks every signal it can rather than ignore them: a traced process stops for
    // each signal it is sent, even an ignored one, and a SIGKILL that came right behind such a
    // signal would race the tracer's answer to that stop.
    QVERIFY(root.wrapTool(root.xcodebuildPath(),
                          QStringLiteral("if [[ \" $* \" == *\" build \"* ]]; then\n"
                                         "  trap '' INT TERM\n"
                                         "  %1 &\n"
                                         "fi")
                                  .arg(ExitHolder::memberCommand(helperFile))));
    QVERIFY(root.setSampleSection(QStringLiteral("build"),
                                  {{QStringLiteral("durationMilliseconds"), 120000}}));
    QTemporaryDir home;
    const QString socketPath = home.filePath(QStringLiteral("q.sock"));
    ControllingTerminal terminal;
    QVERIFY(terminal.isValid());
    ApplicationProcess::Process application;
    if (end == QStringLiteral("hangup"))
        terminal.attach(application);
    QProcessEnvironment environment
            = ApplicationProcess::environment(home.path(), socketPath, root.path());
    environment.insert(QStringLiteral("QUILLSTEM_QUIT_GRACE_MS"), QStringLiteral("0"));
    QVERIFY(ApplicationProcess::launchWith(application, environment, socketPath));
    const auto created = SampleRun::createConfiguration(root, socketPath, QStringLiteral("Sample"));
    QVERIFY(created && created->ok);
    const auto started = startOperation(socketPath, QuillstemRequestedOperation::build);
    QVERIFY(started && started->ok);
    QList<qint64> tree;
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 tree = buildTree(application.processId());
                 return QFileInfo::exists(helperFile) && StandinRoot::buildIn(tree);
             }),
             qPrintable(RunningProcesses::describe(buildTree(application.processId()))));
    QFile written(helperFile);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const qint64 helper = written.readAll().trimmed().toLongLong();
    QVERIFY2(tree.contains(helper), qPrintable(RunningProcesses::describe(tree)));
    ExitHolder holder(helper);
    if (!holder.attach())
        QSKIP(qPrintable(
                QStringLiteral("no process may trace another here: %1").arg(holder.said())));

    const pid_t pid = pid_t(application.processId());
    if (end == QStringLiteral("stop")) {
        const auto stopped = SocketRoundTrip::request(
                socketPath, QuillstemCommandRequest::forCommand(QuillstemCommandName::stop));
        QVERIFY(stopped && stopped->ok);
    }
    if (end == QStringLiteral("hangup"))
        terminal.hangUp();
    else
        ::kill(pid, SIGTERM);
    const ApplicationProcess::Ended ended = ApplicationProcess::waitForQuit(application);
    QVERIFY2(ended.inTime, "the quit never ended");
    QVERIFY2(ended.failure.isEmpty(), qPrintable(ended.failure));
    // The helper was killed and still held when the application had quit: its group was still
    // being ended when the leader's end asked for it.
    QVERIFY2(holder.isHolding(), qPrintable(holder.said()));
    QVERIFY(!RunningProcesses::anyRunning(QList<qint64>() << helper).isEmpty());
    holder.release();
    QVERIFY2(QuillstemTest::waitUntil([&] { return RunningProcesses::anyRunning(tree).isEmpty(); },
                                      QuillstemTest::hangBound(std::chrono::seconds(5))),
             qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(tree))));
    QCOMPARE(OperationHistory::newest(home), OperationHistory::stoppedByUser());
}

QS_REGISTER_TEST(TestQuitWhileChildrenRun);
#include "tst_QuitWhileChildrenRun.moc"
