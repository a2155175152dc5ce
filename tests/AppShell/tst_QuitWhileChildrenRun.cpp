#include "ApplicationProcess.h"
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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// The state and message of the newest operation in the history a home's application wrote.
QStringList newestOperation(const QTemporaryDir &home)
{
    QFile history(home.filePath(QStringLiteral(".local/share/Quillstem/Logs/operations.json")));
    if (!history.open(QIODevice::ReadOnly))
        return {QStringLiteral("no history: %1").arg(history.errorString())};
    const QJsonObject newest
            = QJsonDocument::fromJson(history.readAll()).array().first().toObject();
    return {newest.value(QStringLiteral("state")).toString(),
            newest.value(QStringLiteral("message")).toString()};
}

QStringList stoppedByUser()
{
    return {QStringLiteral("stopped"), QStringLiteral("Stopped by user.")};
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
    QProcess application;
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
    QCOMPARE(application.exitCode(), 0);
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
    QProcess application;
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
    QCOMPARE(newestOperation(home), stoppedByUser());
}

void TestQuitWhileChildrenRun::aStoppedBuildEndsEveryProcessItStarted_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("Stop") << "stop";
    QTest::newRow("SIGTERM quit") << "quit";
    QTest::newRow("SIGTERM flood quit") << "flood";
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
    QProcess application;
    QVERIFY(ApplicationProcess::launch(application, home.path(), socketPath, root.path()));
    const auto created = SampleRun::createConfiguration(root, socketPath, QStringLiteral("Sample"));
    QVERIFY(created && created->ok);
    QuillstemCommandRequest start
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::start);
    start.operation = QuillstemRequestedOperation::run;
    const auto started = SocketRoundTrip::request(socketPath, start);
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
        const auto idle = [&] {
            const auto status = SocketRoundTrip::request(
                    socketPath, QuillstemCommandRequest::forCommand(QuillstemCommandName::status));
            return status && status->status && status->status->activity == QStringLiteral("idle");
        };
        QVERIFY(QuillstemTest::waitUntil(idle));
    } else {
        const QDeadlineTimer hang(QuillstemTest::hangBoundMs(30000));
        do {
            for (int sent = 0; sent < (end == QStringLiteral("flood") ? 200 : 1); ++sent)
                ::kill(pid, SIGTERM);
        } while (end == QStringLiteral("flood") && !application.waitForFinished(1)
                 && !hang.hasExpired());
        QVERIFY(application.state() == QProcess::NotRunning
                || application.waitForFinished(QuillstemTest::hangBoundMs(20000)));
        QCOMPARE(application.exitStatus(), QProcess::NormalExit);
        QCOMPARE(application.exitCode(), 0);
        QVERIFY2(!application.readAllStandardError().contains("had not yet ended"),
                 "the quit ran out of time");
    }
    // Nothing of the build's tree is left, not even what ignores every polite signal.
    QVERIFY2(QuillstemTest::waitUntil([&] { return RunningProcesses::anyRunning(tree).isEmpty(); },
                                      QuillstemTest::hangBound(std::chrono::seconds(5))),
             qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(tree))));

    if (end == QStringLiteral("stop")) {
        ::kill(pid, SIGTERM);
        QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(20000)));
    }
    QCOMPARE(newestOperation(home), stoppedByUser());
}

QS_REGISTER_TEST(TestQuitWhileChildrenRun);
#include "tst_QuitWhileChildrenRun.moc"
