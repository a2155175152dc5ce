#include "RunningProcesses.h"
#include "SocketRoundTrip.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

// The `quillstem` executable itself, started offscreen with a home folder of its own.
class TestProgramEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_guard.arm(); }
    void cleanup()
    {
        const QString leak = m_guard.verify();
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    void terminationSignalsQuitInOrder_data();
    void terminationSignalsQuitInOrder();
    void quittingDuringARunStopsItAndKeepsItsLog();
    void killedDuringARunLeavesNoProcessBehind();

private:
    // Starts the application in `home`, answering on its socket there; false when it never did.
    static bool launch(QProcess &application,
                       const QTemporaryDir &home,
                       const QString &systemRoot = {});
    static QString socketPath(const QTemporaryDir &home)
    {
        return home.filePath(QStringLiteral("q.sock"));
    }
    // Creates a configuration of the stand-in's sample for an iPhone simulator, runs it and
    // returns its operation once the app runs; nothing when any step failed.
    static std::optional<QUuid> runSample(const QTemporaryDir &home, const StandinRoot &root);

    ProcessGuard m_guard;
};

bool TestProgramEntry::launch(QProcess &application,
                              const QTemporaryDir &home,
                              const QString &systemRoot)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), socketPath(home));
    if (!systemRoot.isEmpty())
        environment.insert(QStringLiteral("QUILLSTEM_SYSTEM_ROOT"), systemRoot);
    application.setProcessEnvironment(environment);
    application.setProgram(QStringLiteral(QUILLSTEM_APP_PATH));
    application.setArguments({QStringLiteral("--quillstem-cli-launch")});
    application.start();
    if (!application.waitForStarted())
        return false;
    const QuillstemCommandRequest ping
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    return QuillstemTest::waitUntil([&] {
        return QFileInfo::exists(socketPath(home))
                && SocketRoundTrip::request(socketPath(home), ping).has_value();
    });
}

void TestProgramEntry::terminationSignalsQuitInOrder_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestProgramEntry::terminationSignalsQuitInOrder()
{
    QFETCH(int, signal);
    QTemporaryDir home;
    QProcess application;
    QVERIFY(launch(application, home));
    const auto response = SocketRoundTrip::request(
            socketPath(home), QuillstemCommandRequest::forCommand(QuillstemCommandName::ping));
    QVERIFY(response && response->ok);
    QCOMPARE(response->app->processIdentifier, qint32(application.processId()));

    ::kill(pid_t(application.processId()), signal);
    QVERIFY(application.waitForFinished(10000));
    QCOMPARE(application.exitStatus(), QProcess::NormalExit);
    QCOMPARE(application.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(socketPath(home)));
    // Quitting idle writes nothing.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral(".local/share/Quillstem/Logs"))));
}

std::optional<QUuid> TestProgramEntry::runSample(const QTemporaryDir &home, const StandinRoot &root)
{
    QuillstemCommandRequest create
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::createConfiguration);
    create.projectPath = root.sampleProjectPath();
    create.destinationReference = QStringLiteral("iPhone 16");
    create.configurationName = QStringLiteral("Sample");
    const auto created = SocketRoundTrip::request(socketPath(home), create);
    if (!created || !created->ok)
        return std::nullopt;
    QuillstemCommandRequest start
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::start);
    start.operation = QuillstemRequestedOperation::run;
    const auto started = SocketRoundTrip::request(socketPath(home), start);
    if (!started || !started->ok || !started->operationID) {
        qWarning("start failed: %s",
                 started && started->error ? qPrintable(started->error->message) : "no answer");
        return std::nullopt;
    }
    // Built, installed and launched on the stand-in's simulator: the sample app runs until stopped.
    const bool running = QuillstemTest::waitUntil([&] {
        const auto status = SocketRoundTrip::request(
                socketPath(home),
                QuillstemCommandRequest::forCommand(QuillstemCommandName::status));
        return status && status->status && status->status->activity == QStringLiteral("running");
    });
    return running ? started->operationID : std::nullopt;
}

void TestProgramEntry::quittingDuringARunStopsItAndKeepsItsLog()
{
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QTemporaryDir home;
    QProcess application;
    QVERIFY(launch(application, home, root.path()));
    const std::optional<QUuid> operationID = runSample(home, root);
    QVERIFY(operationID);

    ::kill(pid_t(application.processId()), SIGTERM);
    QVERIFY(application.waitForFinished(15000));
    QCOMPARE(application.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(socketPath(home)));

    const QString logs = home.filePath(QStringLiteral(".local/share/Quillstem/Logs"));
    QFile history(logs + QStringLiteral("/operations.json"));
    QVERIFY(history.open(QIODevice::ReadOnly));
    const QJsonObject newest
            = QJsonDocument::fromJson(history.readAll()).array().first().toObject();
    QCOMPARE(newest.value(QStringLiteral("outcome")).toString(), QStringLiteral("stopped"));
    QFile operationLog(logs + QStringLiteral("/Operations/")
                       + operationID->toString(QUuid::WithoutBraces).toUpper()
                       + QStringLiteral(".log"));
    QVERIFY(operationLog.open(QIODevice::ReadOnly));
    QVERIFY(operationLog.readAll().contains("=== Quillstem stage: runtime ==="));
}

void TestProgramEntry::killedDuringARunLeavesNoProcessBehind()
{
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QTemporaryDir home;
    QProcess application;
    QVERIFY(launch(application, home, root.path()));
    QVERIFY(runSample(home, root));

    // The launch tool, the app it launched and the device viewer the run opened.
    const QList<qint64> left = RunningProcesses::descendants(application.processId());
    QVERIFY2(left.size() >= 3, qPrintable(RunningProcesses::describe(left)));
    ::kill(pid_t(application.processId()), SIGKILL);
    QVERIFY(application.waitForFinished(10000));
    QVERIFY2(QuillstemTest::waitUntil([&] { return RunningProcesses::anyRunning(left).isEmpty(); }),
             qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(left))));

    // Started again, the application ends the interrupted record; its app is gone, so no more is
    // said.
    QVERIFY(launch(application, home, root.path()));
    const auto status = SocketRoundTrip::request(
            socketPath(home), QuillstemCommandRequest::forCommand(QuillstemCommandName::status));
    QVERIFY(status && status->status);
    QCOMPARE(status->status->activity, QStringLiteral("idle"));
    QFile history(home.filePath(QStringLiteral(".local/share/Quillstem/Logs/operations.json")));
    QVERIFY(history.open(QIODevice::ReadOnly));
    const QJsonObject newest
            = QJsonDocument::fromJson(history.readAll()).array().first().toObject();
    QCOMPARE(newest.value(QStringLiteral("outcome")).toString(), QStringLiteral("failed"));
    QCOMPARE(newest.value(QStringLiteral("message")).toString(),
             QStringLiteral("Quillstem exited before the operation completed."));
    ::kill(pid_t(application.processId()), SIGTERM);
    QVERIFY(application.waitForFinished(10000));
}

QS_REGISTER_TEST(TestProgramEntry);
#include "tst_ProgramEntry.moc"
