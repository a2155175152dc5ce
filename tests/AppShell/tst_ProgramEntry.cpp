#include "SocketRoundTrip.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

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

private:
    ProcessGuard m_guard;
};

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
    const QString socketPath = home.filePath(QStringLiteral("q.sock"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), socketPath);

    QProcess application;
    application.setProcessEnvironment(environment);
    application.setProgram(QStringLiteral(QUILLSTEM_APP_PATH));
    application.start();
    QVERIFY(application.waitForStarted());

    const QuillstemCommandRequest ping
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    std::optional<QuillstemCommandResponse> response;
    QVERIFY(QuillstemTest::waitUntil([&] {
        response = QFileInfo::exists(socketPath) ? SocketRoundTrip::request(socketPath, ping)
                                                 : std::nullopt;
        return response.has_value();
    }));
    QVERIFY(response->ok);
    QCOMPARE(response->app->processIdentifier, qint32(application.processId()));

    ::kill(pid_t(application.processId()), signal);
    QVERIFY(application.waitForFinished(10000));
    QCOMPARE(application.exitStatus(), QProcess::NormalExit);
    QCOMPARE(application.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(socketPath));
    // Quitting idle writes nothing.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral(".local/share/Quillstem/Logs"))));
}

QS_REGISTER_TEST(TestProgramEntry);
#include "tst_ProgramEntry.moc"
