#include "CommandClient.h"
#include "Commands/QuillstemCommandServer.h"
#include "Commands/QuillstemSocket.h"
#include "SocketTestSupport.h"
#include "WireText.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroSignal>

#include <atomic>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString requestID = u"6F9619FF-8B86-D011-B42D-00CF4FC964FF"_s;
const QString invocationID = u"0E984725-C51C-4BF4-9960-E1C80E27ABA0"_s;

QByteArray pingLine(qint64 version = 4)
{
    QuillstemCommandRequest request
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    request.protocolVersion = version;
    request.id = QUuid::fromString(requestID);
    request.invocationID = QUuid::fromString(invocationID);
    return Json::toCompactJson(request.toJson()) + '\n';
}

mode_t modeOf(const QString &path)
{
    using FileStatus = struct stat;
    FileStatus status{};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode;
}

} // namespace

// Holds a handler until the test lets it go on.
class HandlerGate : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void opened();
};

class TestCommandServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pingRoundTripAndSocketFile();
    void secondServerAtTheSamePathIsRefused();
    void staleSocketIsReplaced();
    void otherEntriesAreLeftAlone_data();
    void otherEntriesAreLeftAlone();
    void socketPathLength_data();
    void socketPathLength();
    void unusableMessages_data();
    void unusableMessages();
    void otherVersionThatDecodesReachesTheHandler();
    void oversizedMessage();
    void twoLinesAreAnsweredOnce();
    void emptyLineIsClosedWithoutReply();
    void silentClientHoldsUpOthersOnlyUntilTheDeadline();
    void foreignPeerIsRefused_data();
    void foreignPeerIsRefused();
    void stopStillAnswersHandedOffRequests();
    void destroyedServerClosesWithoutReply();

private:
    std::unique_ptr<QuillstemCommandServer> makeServer(const QString &path,
                                                       QuillstemCommandServer::Options options
                                                       = {});

    ProcessGuard m_guard;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    int m_handlerCalls = 0;
    bool m_handlerOnMainThread = true;
    QList<QuillstemCommandRequest> m_requests;
    HandlerGate *m_gate = nullptr; // when set, the handler waits for it to open
};

void TestCommandServer::init()
{
    m_guard.arm();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_path = m_folder->filePath(u"run/quillstem.sock"_s);
    m_handlerCalls = 0;
    m_handlerOnMainThread = true;
    m_requests.clear();
    m_gate = nullptr;
}

void TestCommandServer::cleanup()
{
    m_folder.reset();
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

std::unique_ptr<QuillstemCommandServer> TestCommandServer::makeServer(
        const QString &path, QuillstemCommandServer::Options options)
{
    auto handler
            = [this](QuillstemCommandRequest request) -> QCoro::Task<QuillstemCommandResponse> {
        ++m_handlerCalls;
        m_handlerOnMainThread = m_handlerOnMainThread && QThread::currentThread() == qApp->thread();
        m_requests.append(request);
        if (QPointer<HandlerGate> gate = m_gate)
            co_await qCoro(gate.data(), &HandlerGate::opened);
        co_return QuillstemCommandResponse::success(request, u"pong/ok"_s);
    };
    return std::make_unique<QuillstemCommandServer>(path, handler, std::move(options));
}

void TestCommandServer::pingRoundTripAndSocketFile()
{
    auto server = makeServer(m_path);
    QVERIFY(!QFile::exists(m_path)); // nothing happens before start
    QVERIFY_EXPECTED(server->start());
    QVERIFY(S_ISSOCK(modeOf(m_path)));
    QCOMPARE(modeOf(m_path) & 0777, mode_t(0600));

    const auto received = exchange(m_path, pingLine());
    QVERIFY(received);
    QCOMPARE(*received,
             wire("{'invocationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','message':'pong\\/"
                  "ok','ok':true,"
                  "'protocolVersion':4,'requestID':'6F9619FF-8B86-D011-B42D-00CF4FC964FF'}\n"));
    QCOMPARE(m_handlerCalls, 1);
    QVERIFY(m_handlerOnMainThread);

    server->stop();
    QVERIFY(!QFile::exists(m_path));
    QVERIFY(!server->isListening());
    server->stop(); // twice is harmless

    // And it can listen again.
    QVERIFY_EXPECTED(server->start());
    QVERIFY(responseOf(exchange(m_path, pingLine())));
    server->stop();
    QVERIFY(!QFile::exists(m_path));
    makeServer(m_path)->stop(); // before any start: nothing
}

void TestCommandServer::secondServerAtTheSamePathIsRefused()
{
    auto first = makeServer(m_path);
    QVERIFY_EXPECTED(first->start());
    auto second = makeServer(m_path);
    const auto refused = second->start();
    QVERIFY(!refused);
    QCOMPARE(refused.error().kind, QuillstemCommandServerError::Kind::alreadyRunning);
    QCOMPARE(refused.error().description(),
             u"Another Quillstem command server is already listening at %1."_s.arg(m_path));
    // A second start of a listening server is refused alike, and changes nothing.
    QCOMPARE(first->start().error().kind, QuillstemCommandServerError::Kind::alreadyRunning);

    // The first one keeps working; the probes reached it as empty messages, never the handler.
    QVERIFY(responseOf(exchange(m_path, pingLine())));
    QCOMPARE(m_handlerCalls, 1);
    second->stop(); // never listened: must not remove the first one's file
    QVERIFY(QFile::exists(m_path));
    QVERIFY(responseOf(exchange(m_path, pingLine())));
}

void TestCommandServer::staleSocketIsReplaced()
{
    QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
    QVERIFY(SocketTestSupport::makeStaleSocket(m_path));
    auto server = makeServer(m_path);
    QVERIFY_EXPECTED(server->start());
    QVERIFY(responseOf(exchange(m_path, pingLine())));
}

void TestCommandServer::otherEntriesAreLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("regular file") << "file";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to a file") << "link";
}

void TestCommandServer::otherEntriesAreLeftAlone()
{
    QFETCH(QString, kind);
    QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
    const QString precious = m_folder->filePath(u"notes.txt"_s);
    QFile file(kind == u"file"_s ? m_path : precious);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    if (kind == u"folder"_s)
        QVERIFY(QDir().mkdir(m_path));
    if (kind == u"link"_s)
        QVERIFY(QFile::link(precious, m_path));

    auto server = makeServer(m_path);
    const auto refused = server->start();
    QVERIFY(!refused);
    QCOMPARE(refused.error().kind, QuillstemCommandServerError::Kind::notASocket);
    QCOMPARE(
            refused.error().description(),
            u"The Quillstem socket path is taken by a file that is not a socket: %1"_s.arg(m_path));

    const QFileInfo entry(m_path);
    QCOMPARE(entry.isSymLink(), kind == u"link"_s);
    QCOMPARE(entry.isDir(), kind == u"folder"_s);
    QFile check(kind == u"file"_s ? m_path : precious);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("keep me"));
    server->stop();
    QVERIFY(QFileInfo::exists(m_path) || QFileInfo(m_path).isSymLink());
}

void TestCommandServer::socketPathLength_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("103 bytes") << 103 << true;
    QTest::newRow("104 bytes") << 104 << false;
}

void TestCommandServer::socketPathLength()
{
    QFETCH(int, bytes);
    QFETCH(bool, accepted);
    const QString path = SocketTestSupport::pathOfLength(m_folder->path(), bytes);
    QVERIFY2(m_folder->path().toUtf8().size() < 90,
             "the temporary folder's path is too long for this test");
    auto server = makeServer(path);
    const auto started = server->start();
    QCOMPARE(started.has_value(), accepted);
    if (accepted) {
        QVERIFY(responseOf(exchange(path, pingLine())));
    } else {
        QCOMPARE(started.error().description(),
                 u"The Quillstem socket path is too long: "_s + path);
        QVERIFY(!QFileInfo(path).exists());
    }
}

void TestCommandServer::unusableMessages_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("echoesID");
    QTest::addColumn<bool>("echoesInvocation");

    QTest::newRow("not JSON") << QByteArray("hello\n") << "invalid_request"
                              << "" << false << false;
    QTest::newRow("valid id, nothing else")
            << wire("{'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF'}\n") << "invalid_request"
            << "Quillstem could not read the message as a command request: the key "
               "\"protocolVersion\" is missing."
            << true << false;
    QTest::newRow("version 7 without a command")
            << wire("{'protocolVersion':7,'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF',"
                    "'invocationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0'}\n")
            << "unsupported_protocol"
            << "Quillstem supports command protocol 4, not 7." << true << true;
    QTest::newRow("version as text voids the identifiers")
            << wire("{'protocolVersion':'4','id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF'}\n")
            << "invalid_request"
            << "" << false << false;
    QTest::newRow("version 4 without launch arguments")
            << wire("{'protocolVersion':4,'id':'6F9619FF-8B86-D011-B42D-00CF4FC964FF',"
                    "'invocationID':'0E984725-C51C-4BF4-9960-E1C80E27ABA0','command':'ping','"
                    "environment':{}}\n")
            << "invalid_request"
            << "Quillstem could not read the message as a command request: the key "
               "\"launchArguments\" is missing."
            << true << true;
    QTest::newRow("command in other capitals")
            << pingLine().replace("\"ping\"", "\"Ping\"") << "invalid_request"
            << "" << true << true;
}

void TestCommandServer::unusableMessages()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(bool, echoesID);
    QFETCH(bool, echoesInvocation);

    auto server = makeServer(m_path);
    QVERIFY_EXPECTED(server->start());
    const auto response = responseOf(exchange(m_path, line));
    QVERIFY(response);
    QVERIFY(!response->ok);
    QVERIFY(response->error);
    QCOMPARE(response->error->code, code);
    if (!message.isEmpty())
        QCOMPARE(response->error->message, message);
    QVERIFY(!response->error->message.isEmpty());
    QCOMPARE(response->error->suggestions.isEmpty(), code != u"unsupported_protocol"_s);
    if (code == u"unsupported_protocol"_s)
        QCOMPARE(
                response->error->suggestions,
                QStringList{
                        u"Open Quillstem Settings > Agents and update or reinstall the managed command."_s});
    QVERIFY(!response->message);
    QCOMPARE(response->requestID == QUuid::fromString(requestID), echoesID);
    QCOMPARE(response->invocationID == QUuid::fromString(invocationID), echoesInvocation);
    QVERIFY(!response->requestID.isNull());
    QVERIFY(!response->invocationID.isNull());
    QCOMPARE(m_handlerCalls, 0);
}

void TestCommandServer::otherVersionThatDecodesReachesTheHandler()
{
    auto server = makeServer(m_path);
    QVERIFY_EXPECTED(server->start());
    QVERIFY(responseOf(exchange(m_path, pingLine(3))));
    QCOMPARE(m_handlerCalls, 1);
    QCOMPARE(m_requests.first().protocolVersion, 3);
}

void TestCommandServer::oversizedMessage()
{
    auto server = makeServer(m_path);
    QVERIFY_EXPECTED(server->start());
    const auto response = responseOf(
            exchange(m_path, QByteArray(QuillstemCommandServer::maximumMessageSize + 1, 'x')));
    QVERIFY(response);
    QCOMPARE(response->error->code, u"invalid_request"_s);
    QCOMPARE(response->error->message,
             u"The Quillstem command message exceeded the allowed size."_s);
    QCOMPARE(m_handlerCalls, 0);
}

void TestCommandServer::twoLinesAreAnsweredOnce()
{
    auto server = makeServer(m_path);
    QVERIFY_EXPECTED(server->start());
    const auto received = exchange(m_path, pingLine() + pingLine());
    QVERIFY(responseOf(received)); // exactly one line
    QCOMPARE(m_handlerCalls, 1);
}

void TestCommandServer::emptyLineIsClosedWithoutReply()
{
    auto server = makeServer(m_path);
    QVERIFY_EXPECTED(server->start());
    const auto received = exchange(m_path, "\n" + pingLine());
    QVERIFY(received);
    QCOMPARE(*received, QByteArray());
    QCOMPARE(m_handlerCalls, 0);
}

void TestCommandServer::silentClientHoldsUpOthersOnlyUntilTheDeadline()
{
    QuillstemCommandServer::Options options;
    options.receiveTimeout = 300ms;
    auto server = makeServer(m_path, options);
    QVERIFY_EXPECTED(server->start());

    CommandClient silent(m_path);
    QVERIFY(silent.isConnected());
    CommandClient next(m_path);
    QVERIFY(next.isConnected());
    next.send(pingLine());

    // Without a deadline the second client would wait for as long as the first stays silent.
    QVERIFY(responseOf(next.waitForClose(5s)));
    const auto refused = responseOf(silent.waitForClose(5s));
    QVERIFY(refused);
    QCOMPARE(refused->error->code, u"invalid_request"_s);
    QCOMPARE(refused->error->message,
             QuillstemSocketError::systemCall(u"read"_s, ETIMEDOUT).description());
    QCOMPARE(m_handlerCalls, 1);
}

void TestCommandServer::foreignPeerIsRefused_data()
{
    QTest::addColumn<bool>("sendsRequest");
    QTest::newRow("with a request") << true;
    QTest::newRow("silent") << false;
}

void TestCommandServer::foreignPeerIsRefused()
{
    QFETCH(bool, sendsRequest);
    QuillstemCommandServer::Options options;
    options.effectiveUser = [] {
        return ::geteuid() + 1;
    };
    auto server = makeServer(m_path, options);
    QVERIFY_EXPECTED(server->start());

    CommandClient client(m_path);
    QVERIFY(client.isConnected());
    if (sendsRequest)
        client.send(pingLine());
    const auto response = responseOf(client.waitForClose());
    QVERIFY(response);
    QCOMPARE(response->error->code, u"unauthorized_peer"_s);
    QCOMPARE(response->error->message,
             u"Quillstem only accepts commands from the signed-in macOS user."_s);
    QVERIFY(response->error->suggestions.isEmpty());
    QVERIFY(response->requestID != QUuid::fromString(requestID));
    QVERIFY(response->invocationID != QUuid::fromString(invocationID));
    QCOMPARE(m_handlerCalls, 0);
}

void TestCommandServer::stopStillAnswersHandedOffRequests()
{
    HandlerGate gate;
    m_gate = &gate;
    auto server = makeServer(m_path);
    QVERIFY_EXPECTED(server->start());

    CommandClient client(m_path);
    client.send(pingLine());
    QVERIFY(QuillstemTest::waitUntil([this] { return m_handlerCalls == 1; }));
    server->stop();
    QVERIFY(!QFile::exists(m_path));
    Q_EMIT gate.opened();
    const auto response = responseOf(client.waitForClose());
    QVERIFY(response);
    QVERIFY(response->ok);
}

void TestCommandServer::destroyedServerClosesWithoutReply()
{
    HandlerGate gate;
    m_gate = &gate;
    auto server = makeServer(m_path);
    QVERIFY_EXPECTED(server->start());

    CommandClient client(m_path);
    client.send(pingLine());
    QVERIFY(QuillstemTest::waitUntil([this] { return m_handlerCalls == 1; }));
    server.reset();
    Q_EMIT gate.opened();
    const auto received = client.waitForClose();
    QVERIFY(received);
    QCOMPARE(*received, QByteArray());
}

QS_REGISTER_TEST(TestCommandServer);
#include "tst_CommandServer.moc"
