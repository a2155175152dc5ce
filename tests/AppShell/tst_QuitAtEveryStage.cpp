#include "ApplicationProcess.h"
#include "OperationHistory.h"
#include "Platform/ChildReaper.h"
#include "SampleRun.h"
#include "support/GuardedTest.h"
#include "support/ProcessGuard.h"
#include "support/RunningProcesses.h"
#include "support/StandinRoot.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <initializer_list>
#include <optional>

// The `quillstem` executable quitting at every stage of a run, with no moment at all for its
// children to end on their own: whatever awaited a child, a stop's second or a launch's window
// must still end before the event loop stops, however slow the machine, or its frame is never
// released (a leak under the sanitizers). The run closes as stopped and nothing it started is
// left: what Quillstem leaves behind when it ends comes to this test, which is its subreaper.
class TestQuitAtEveryStage : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aQuitWithoutGraceLeavesNothing_data();
    void aQuitWithoutGraceLeavesNothing();
    void blockedTerminationSignalsStillQuit();
    void aBlockedChildSignalStillReapsOrphans();
};

namespace {

using namespace std::chrono_literals;

// A wrapped tool's prelude that asks Quillstem, which started it, to quit when its arguments
// hold `arguments`, and then does `then`.
QString quitsWhenRunWith(const QString &arguments, const QString &then = QStringLiteral(":"))
{
    return QStringLiteral("if [[ \" $* \" == *\" %1 \"* ]]; then kill -TERM $PPID; %2; fi")
            .arg(arguments, then);
}

// A wrapped tool's prelude that writes the signals its shell was started with blocked to a file
// of `folder`, read by the shell itself with builtins only: no process of its own, which might
// block signals for a moment, is in between.
QString recordsBlockedSignals(const QString &folder)
{
    return QStringLiteral("while read -r line; do [[ $line == SigBlk:* ]] && "
                          "echo \"${line#SigBlk:}\" > '%1/'\"$$\"; done < /proc/$$/status")
            .arg(folder);
}

// Starts `application` as a launcher that leaves `signals` blocked does.
void blockedByTheLauncher(QProcess &application, std::initializer_list<int> signals)
{
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : signals)
        sigaddset(&blocked, signal);
    application.setChildProcessModifier([blocked] { ::sigprocmask(SIG_BLOCK, &blocked, nullptr); });
}

} // namespace

void TestQuitAtEveryStage::initTestCase()
{
    ChildReaper::instance()->adoptOrphans();
}

void TestQuitAtEveryStage::aQuitWithoutGraceLeavesNothing_data()
{
    QTest::addColumn<QString>("stage");
    QTest::newRow("building") << "building";
    QTest::newRow("installing") << "installing";
    QTest::newRow("launching, within its first 350 ms") << "launching";
    QTest::newRow("running on the simulator") << "simulator";
    QTest::newRow("running on My Mac") << "mac";
}

void TestQuitAtEveryStage::aQuitWithoutGraceLeavesNothing()
{
    QFETCH(QString, stage);
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    const QString xcrun = root.pathOf(QStringLiteral("/usr/bin/xcrun"));
    // At the stages before the app runs, the step that begins the stage asks for the quit as it
    // starts, so that it comes exactly there.
    if (stage == QStringLiteral("building")) {
        QVERIFY(root.setSampleSection(QStringLiteral("build"),
                                      {{QStringLiteral("durationMilliseconds"), 120000}}));
        QVERIFY(root.wrapTool(root.xcodebuildPath(), quitsWhenRunWith(QStringLiteral("build"))));
    } else if (stage == QStringLiteral("installing")) {
        QVERIFY(root.wrapTool(
                xcrun,
                quitsWhenRunWith(QStringLiteral("simctl install"), QStringLiteral("sleep 600"))));
    } else if (stage == QStringLiteral("launching")) {
        QVERIFY(root.wrapTool(xcrun, quitsWhenRunWith(QStringLiteral("simctl launch"))));
    }
    QTemporaryDir home;
    const QString socketPath = home.filePath(QStringLiteral("q.sock"));
    QProcessEnvironment environment
            = ApplicationProcess::environment(home.path(), socketPath, root.path());
    environment.insert(QStringLiteral("QUILLSTEM_QUIT_GRACE_MS"), QStringLiteral("0"));
    ApplicationProcess::Process application;
    QVERIFY(ApplicationProcess::launchWith(application, environment, socketPath));

    QList<qint64> tree;
    if (stage == QStringLiteral("simulator") || stage == QStringLiteral("mac")) {
        QVERIFY(SampleRun::start(root,
                                 socketPath,
                                 stage == QStringLiteral("mac") ? QStringLiteral("My Mac")
                                                                : QStringLiteral("iPhone 16")));
        tree = RunningProcesses::descendants(application.processId());
        QVERIFY(!tree.isEmpty());
        ::kill(pid_t(application.processId()), SIGTERM);
    } else {
        QVERIFY(SampleRun::startRun(root, socketPath));
    }

    const ApplicationProcess::Ended ended = ApplicationProcess::waitForQuit(application);
    QVERIFY2(ended.inTime, "the quit never ended");
    QVERIFY2(ended.failure.isEmpty(), qPrintable(ended.failure));
    QCOMPARE(OperationHistory::newest(home), OperationHistory::stoppedByUser());
    // Killed before Quillstem ended, and so nothing of it came here alive.
    QVERIFY2(QuillstemTest::waitUntil([&] { return RunningProcesses::anyRunning(tree).isEmpty(); }),
             qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(tree))));
    // One killed as Quillstem ended comes here on its way out (seen on a loaded machine, still
    // running for a moment after Quillstem's exit): gone within the moment, not left running.
    QVERIFY2(QuillstemTest::waitUntil([] { return ProcessGuard::liveChildren().isEmpty(); }),
             qPrintable(RunningProcesses::describe(ProcessGuard::liveChildren())));
}

// A launcher that leaves SIGINT, SIGTERM and SIGHUP blocked (and SIGUSR1, which Quillstem has no
// use for): Quillstem still quits on SIGTERM, and what it starts runs with no signal blocked.
void TestQuitAtEveryStage::blockedTerminationSignalsStillQuit()
{
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QTemporaryDir home;
    const QString socketPath = home.filePath(QStringLiteral("q.sock"));
    ApplicationProcess::Process application;
    blockedByTheLauncher(application, {SIGINT, SIGTERM, SIGHUP, SIGUSR1});
    // What the build tool was started with is Quillstem's choice alone.
    QTemporaryDir masks;
    QVERIFY(root.wrapTool(root.xcodebuildPath(), recordsBlockedSignals(masks.path())));
    QVERIFY(ApplicationProcess::launch(application, home.path(), socketPath, root.path()));
    QVERIFY(SampleRun::start(root, socketPath));

    const QStringList recorded = QDir(masks.path()).entryList(QDir::Files);
    QVERIFY2(!recorded.isEmpty(), "no tool recorded its signals");
    for (const QString &name : recorded) {
        QFile mask(masks.filePath(name));
        QVERIFY(mask.open(QIODevice::ReadOnly));
        const QByteArray blocked = mask.readAll().trimmed();
        QVERIFY2(blocked.toULongLong(nullptr, 16) == 0,
                 qPrintable(QStringLiteral("xcodebuild (%1) blocks %2")
                                    .arg(name, QString::fromLatin1(blocked))));
    }

    ::kill(pid_t(application.processId()), SIGTERM);
    const ApplicationProcess::Ended ended = ApplicationProcess::waitForQuit(application);
    QVERIFY2(ended.inTime, "SIGTERM did not quit it");
    QVERIFY2(ended.failure.isEmpty(), qPrintable(ended.failure));
    QCOMPARE(OperationHistory::newest(home), OperationHistory::stoppedByUser());
}

// A launcher may leave SIGCHLD blocked as well: what a build orphans still comes to Quillstem and
// is reaped as it ends, not kept until the quit.
void TestQuitAtEveryStage::aBlockedChildSignalStillReapsOrphans()
{
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    // Each job's parent ends at once, so the job comes to Quillstem; it notes its pid and ends.
    const QString jobs = root.path() + QStringLiteral("/jobs");
    const int jobCount = 20;
    QVERIFY(root.wrapTool(root.xcodebuildPath(),
                          QStringLiteral("if [[ \" $* \" == *\" build \"* ]]; then\n"
                                         "  for job in $(seq %1); do ( sh -c 'echo $$ >> %2' & ); "
                                         "done\n"
                                         "fi")
                                  .arg(jobCount)
                                  .arg(jobs)));
    QVERIFY(root.setSampleSection(QStringLiteral("build"),
                                  {{QStringLiteral("durationMilliseconds"), 120000}}));
    QTemporaryDir home;
    const QString socketPath = home.filePath(QStringLiteral("q.sock"));
    ApplicationProcess::Process application;
    blockedByTheLauncher(application, {SIGCHLD});
    QVERIFY(ApplicationProcess::launch(application, home.path(), socketPath, root.path()));
    const auto created = SampleRun::createConfiguration(root, socketPath, QStringLiteral("Sample"));
    QVERIFY(created && created->ok);
    QuillstemCommandRequest build
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::start);
    build.operation = QuillstemRequestedOperation::build;
    const auto started = SocketRoundTrip::request(socketPath, build);
    QVERIFY(started && started->ok);

    // Every job has ended; the build goes on. A job that ended is no longer below Quillstem: its
    // number alone says nothing on a busy machine, where another program soon takes it.
    const qint64 pid = application.processId();
    QList<qint64> ended;
    QList<qint64> stillBelow;
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 QFile noted(jobs);
                 if (!noted.open(QIODevice::ReadOnly))
                     return false;
                 ended.clear();
                 for (const QByteArray &line : noted.readAll().split('\n')) {
                     if (const qint64 job = line.trimmed().toLongLong(); job > 0)
                         ended.append(job);
                 }
                 const QList<qint64> below = RunningProcesses::descendants(pid);
                 stillBelow.clear();
                 for (const qint64 job : std::as_const(ended)) {
                     if (below.contains(job))
                         stillBelow.append(job);
                 }
                 return ended.size() == jobCount && stillBelow.isEmpty();
             }),
             qPrintable(QStringLiteral("%1 jobs noted, %2 still running below Quillstem")
                                .arg(ended.size())
                                .arg(stillBelow.size())));
    QVERIFY2(QuillstemTest::waitUntil([&] { return RunningProcesses::zombiesOf(pid).size() <= 1; }),
             qPrintable(QStringLiteral("%1 zombies under Quillstem")
                                .arg(RunningProcesses::zombiesOf(pid).size())));

    const auto stopped = SocketRoundTrip::request(
            socketPath, QuillstemCommandRequest::forCommand(QuillstemCommandName::stop));
    QVERIFY(stopped && stopped->ok);
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return OperationHistory::newest(home) == OperationHistory::stoppedByUser(); }));
    QVERIFY2(QuillstemTest::waitUntil([&] { return RunningProcesses::zombiesOf(pid).isEmpty(); }),
             qPrintable(QStringLiteral("%1 zombies under Quillstem")
                                .arg(RunningProcesses::zombiesOf(pid).size())));

    ::kill(pid_t(pid), SIGTERM);
    const ApplicationProcess::Ended quit = ApplicationProcess::waitForQuit(application);
    QVERIFY2(quit.inTime, "SIGTERM did not quit it");
    QVERIFY2(quit.failure.isEmpty(), qPrintable(quit.failure));
}

QS_REGISTER_TEST(TestQuitAtEveryStage);
#include "tst_QuitAtEveryStage.moc"
