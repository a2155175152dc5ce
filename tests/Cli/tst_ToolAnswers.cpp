#include "ToolRun.h"
#include "support/TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

// The tool against a scripted server that gives one fixed answer line: how each kind of answer
// is printed and which status it ends with; --json passes the line through untouched.
class TestToolAnswers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void answer_data();
    void answer();

private:
    QTemporaryDir m_folder;
};

namespace {

// Answers every connection, once its request line has arrived, with `answer` and a line feed.
class ScriptedServer : public QObject
{
public:
    ScriptedServer(const QString &path, QByteArray answer)
        : m_answer(std::move(answer))
    {
        QLocalServer::removeServer(path);
        m_server.listen(path);
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            QLocalSocket *socket = m_server.nextPendingConnection();
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                m_request += socket->readAll();
                if (!m_request.contains('\n'))
                    return;
                socket->write(m_answer + '\n');
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    bool isListening() const { return m_server.isListening(); }
    QByteArray request() const { return m_request.left(m_request.indexOf('\n')); }

private:
    QLocalServer m_server;
    QByteArray m_answer;
    QByteArray m_request;
};

} // namespace

void TestToolAnswers::initTestCase()
{
    QVERIFY(m_folder.isValid());
}

void TestToolAnswers::answer_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QByteArray ids
            = R"("invocationID":"B3D5C1A0-0000-4000-8000-000000000001","protocolVersion":4,"requestID":"B3D5C1A0-0000-4000-8000-000000000002")";
    const auto failure = [&](const char *code, const char *message) {
        return QByteArray(R"({"error":{"code":")") + code + R"(","message":")" + message
                + R"(","suggestions":["Try 'quillstem status'."]},)" + ids + R"(,"ok":false})";
    };
    const QByteArray stopped
            = "{" + ids + R"(,"message":"Stop requested. \/ \u00e9 done","ok":true})";

    QTest::newRow("success") << QStringList{"stop"} << stopped << 0 << "Stop requested. / é done\n"
                             << "";
    QTest::newRow("success, --json as received") << QStringList{"--json", "stop"} << stopped << 0
                                                 << QString::fromUtf8(stopped + '\n') << "";
    QTest::newRow("failure")
            << QStringList{"stop"} << failure("operation_not_active", "No.") << 1 << ""
            << "quillstem: No. (operation_not_active)\n  Try 'quillstem status'.\n";
    QTest::newRow("busy") << QStringList{"stop"} << failure("busy", "Building.") << 75 << ""
                          << "quillstem: Building. (busy)";
    QTest::newRow("busy, --json") << QStringList{"--json", "stop"} << failure("busy", "Building.")
                                  << 75 << QString::fromUtf8(failure("busy", "Building.") + '\n')
                                  << "";
    QTest::newRow("control disabled")
            << QStringList{"stop"} << failure("command_line_control_disabled", "Off.") << 77 << ""
            << "(command_line_control_disabled)";
    QTest::newRow("quitting") << QStringList{"stop"} << failure("app_unavailable", "Bye.") << 69
                              << ""
                              << "(app_unavailable)";
    QTest::newRow("other protocol")
            << QStringList{"stop"} << failure("unsupported_protocol", "Not 4.") << 76 << ""
            << "(unsupported_protocol)";
    QTest::newRow("not JSON") << QStringList{"stop"} << QByteArray("hello") << 76 << ""
                              << "quillstem: the answer could not be read";
    QTest::newRow("not a response")
            << QStringList{"stop"} << QByteArray(R"({"ok":true})") << 76 << ""
            << "quillstem: the answer could not be read";
}

void TestToolAnswers::answer()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const QString path = m_folder.filePath(QStringLiteral("scripted.sock"));
    ScriptedServer server(path, answer);
    QVERIFY(server.isListening());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), path);
    const ToolRun run = ToolRun::of(arguments, environment);
    QVERIFY2(run.status == status, run.describe().constData());
    QCOMPARE(run.out, out);
    QVERIFY2(run.err.contains(err), run.describe().constData());

    // The request it sent: protocol 4, fresh identifiers, the required keys.
    const QJsonObject request = QJsonDocument::fromJson(server.request()).object();
    QCOMPARE(request.value(QStringLiteral("protocolVersion")).toInt(), 4);
    QCOMPARE(request.value(QStringLiteral("command")).toString(), QStringLiteral("stop"));
    QVERIFY(request.contains(QStringLiteral("launchArguments")));
    QVERIFY(request.contains(QStringLiteral("environment")));
    QVERIFY(request.value(QStringLiteral("id")) != request.value(QStringLiteral("invocationID")));
}

QS_REGISTER_TEST(TestToolAnswers);
#include "tst_ToolAnswers.moc"
