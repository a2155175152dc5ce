#include "CommandClient.h"
#include "Commands/QuillstemCommandPiecesAhead.h"
#include "Commands/QuillstemCommandServer.h"
#include "Commands/QuillstemSocket.h"
#include "Commands/QuillstemSocketLock.h"
#include "Models/CompactJson.h"
#include "RawClient.h"
#include "SocketTestSupport.h"
#include "WireText.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/SocketClient.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <array>
#include <atomic>
#include <expected>
#include <latch>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QByteArray pingLine(qint64 version = 4)
{
    QuillstemCommandRequest request
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    request.protocolVersion = version;
    request.id = QUuid::fromString(requestID);
    request.invocationID = QUuid::fromString(invocationID);
    return Json::toCompactJson(request.toJson()) + '\n';
}

// A deadline of the server's that no set-up reaches: longer than Qt Test lets one test function run
// (its watchdog ends a function after a quarter of an hour at most, as CTest runs the tests), so a
// set-up however slow fails as a hang, and never lets go a client that a check expects held.
constexpr std::chrono::milliseconds beyondAnySetUp = 1h;

// A client that sends a ping at once and waits for the answer a few seconds at most: far less
// than any deadline of the server's.
std::optional<QuillstemCommandResponse> politePing(const QString &path)
{
    CommandClient polite(path);
    if (!polite.isConnected())
        return std::nullopt;
    polite.send(pingLine());
    return responseOf(polite.waitForClose(5s));
}

// A ping the test handler answers with a message of the given size.
QByteArray pingLineAnsweredWith(qsizetype messageSize)
{
    QuillstemCommandRequest request
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    request.configurationReference = QString::number(messageSize);
    return Json::toCompactJson(request.toJson()) + '\n';
}

// A log chunk of about `size` characters of everything a log holds: paths, quotes, backslashes,
// non-ASCII text and pairs.
QuillstemCommandLogChunk longLogChunk(qsizetype size)
{
    const QString line = u"/Users/dev/App/View.swift:1:2: error: \"x\" \\ caf\u00e9 \U0001F600\n"_s;
    QString text;
    text.reserve(size + line.size());
    while (text.size() < size)
        text += line;
    return QuillstemCommandLogChunk{.generation = QUuid::fromString(requestID),
                                    .nextOffset = text.toUtf8().size(),
                                    .text = text};
}

qsizetype openDescriptors()
{
    return QDir(u"/proc/self/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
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
    void silentClientGetsTheDeadlineAnswer();
    void heldClientsHoldUpNoOne_data();
    void heldClientsHoldUpNoOne();
    void requestsReachTheHandlerInTheOrderTheyComplete();
    void connectionsPastTheBoundAreRefusedAtOnce();
    void clientsComingBackAtOnceAreNotRefused();
    void aClientWithARequestTakesASilentClientsPlace_data();
    void aClientWithARequestTakesASilentClientsPlace();
    void readersThatStopTakingTheirAnswerGiveWay_data();
    void readersThatStopTakingTheirAnswerGiveWay();
    void aRequestEndedByTheEndOfTheStreamIsAnswered_data();
    void aRequestEndedByTheEndOfTheStreamIsAnswered();
    void restOfTheRequestIsReadBeforeClosing_data();
    void restOfTheRequestIsReadBeforeClosing();
    void copiesStartingTogetherOverAStaleSocket();
    void destroyingClosesEveryConnectionAtOnce();
    void foreignPeerIsRefused_data();
    void foreignPeerIsRefused();
    void stopStillAnswersHandedOffRequests();
    void destroyedServerClosesWithoutReply();
    void aClientThatLeavesStopsItsHandler_data();
    void aClientThatLeavesStopsItsHandler();
    void aLongLogAnswerArrivesWhole();
    void aReaderThatDoesNotReadCostsAFewPieces_data();
    void aReaderThatDoesNotReadCostsAFewPieces();

private:
    // Connects each client to m_path and sends it `sent`; with `dropped`, until every large
    // answer has begun.
    void holdClients(std::span<RawClient> held, const QByteArray &sent, bool dropped);
    std::unique_ptr<QuillstemCommandServer> makeServer(const QString &path,
                                                       QuillstemCommandServer::Options options
                                                       = {});

    ProcessGuard m_guard;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    int m_handlerCalls = 0;
    int m_handlersFinished = 0;
    bool m_handlerOnMainThread = true;
    QList<QuillstemCommandRequest> m_requests;
    // What each handler was given to learn that its client left.
    QList<std::stop_token> m_callerTokens;
    HandlerGate *m_gate = nullptr; // when set, the handler waits for it to open
    // The long log the handler answers with, made once and shared by every answer.
    std::optional<QuillstemCommandLogChunk> m_longLog;
};

void TestCommandServer::init()
{
    m_guard.arm();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_path = m_folder->filePath(u"run/quillstem.sock"_s);
    m_handlerCalls = 0;
    m_handlersFinished = 0;
    m_handlerOnMainThread = true;
    m_requests.clear();
    m_callerTokens.clear();
    m_gate = nullptr;
    m_longLog.reset();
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
    auto handler = [this](QuillstemCommandRequest request,
                          std::stop_token callerLeft) -> QCoro::Task<QuillstemCommandResponse> {
        ++m_handlerCalls;
        m_callerTokens.append(callerLeft);
        m_handlerOnMainThread = m_handlerOnMainThread
                && QThread::currentThread() == QCoreApplication::instance()->thread();
        m_requests.append(request);
        if (QPointer<HandlerGate> gate = m_gate)
            co_await qCoro(gate.data(), &HandlerGate::opened);
        ++m_handlersFinished;
        if (request.logTailLineCount) {
            QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
            if (!m_longLog || m_longLog->text.size() < *request.logTailLineCount)
                m_longLog = longLogChunk(*request.logTailLineCount);
            response.log = m_longLog;
            co_return response;
        }
        if (request.configurationReference)
            co_return QuillstemCommandResponse::success(
                    request, QString(request.configurationReference->toLongLong(), u'x'));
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

void TestCommandServer::silentClientGetsTheDeadlineAnswer()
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
    QVERIFY(!m_callerTokens.at(0).stop_requested()); // its client still waits for the answer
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
    QVERIFY(m_callerTokens.at(0).stop_requested());
    Q_EMIT gate.opened();
    const auto received = client.waitForClose();
    QVERIFY(received);
    QCOMPARE(*received, QByteArray());
}

void TestCommandServer::aClientThatLeavesStopsItsHandler_data()
{
    QTest::addColumn<int>("shutting");
    QTest::newRow("closes its connection") << -1;
    QTest::newRow("shuts its connection down both ways") << int(SHUT_RDWR);
}

void TestCommandServer::aClientThatLeavesStopsItsHandler()
{
    QFETCH(int, shutting);
    HandlerGate gate;
    m_gate = &gate;
    auto server = makeServer(m_path);
    QVERIFY_EXPECTED(server->start());

    // A client that only ends its stream after the request still reads its answer.
    RawClient staying;
    QVERIFY(staying.connectTo(m_path));
    QVERIFY(staying.send(pingLine()));
    QVERIFY(staying.endSending());
    QVERIFY(QuillstemTest::waitUntil([this] { return m_handlerCalls == 1; }));
    RawClient leaving;
    QVERIFY(leaving.connectTo(m_path));
    QVERIFY(leaving.send(pingLine()));
    QVERIFY(QuillstemTest::waitUntil([this] { return m_handlerCalls == 2; }));
    if (shutting < 0)
        leaving.close();
    else
        QVERIFY(leaving.shutdownBoth());
    QVERIFY(QuillstemTest::waitUntil([this] { return m_callerTokens.at(1).stop_requested(); }));
    // The staying client's end of stream came first, so it would have been seen by now.
    QVERIFY(!m_callerTokens.at(0).stop_requested());

    Q_EMIT gate.opened();
    QVERIFY(QuillstemTest::waitUntil([&] { return staying.serverHasClosed(); }));
    const auto response = responseOf(staying.readAvailable());
    QVERIFY(response);
    QVERIFY(response->ok);
    QCOMPARE(m_handlersFinished, 2);
}

void TestCommandServer::aLongLogAnswerArrivesWhole()
{
    // Megabytes of escapes take the sanitized server tens of seconds to encode on two busy cores:
    // nothing here is let go by a deadline, and the client waits while the answer keeps coming.
    QuillstemCommandServer::Options options;
    options.sendTimeout = beyondAnySetUp;
    auto server = makeServer(m_path, options);
    QVERIFY_EXPECTED(server->start());
    QuillstemCommandRequest request
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::readLog);
    request.id = QUuid::fromString(requestID);
    request.invocationID = QUuid::fromString(invocationID);
    // Sent piece by piece as it is encoded: the bytes are those of the whole encoding.
    request.logTailLineCount = 3'000'000;
    QuillstemCommandResponse expected = QuillstemCommandResponse::success(request);
    expected.log = longLogChunk(*request.logTailLineCount);
    const auto whole = expected.encode();
    QVERIFY_EXPECTED(whole);
    CommandClient client(m_path);
    QVERIFY(client.isConnected());
    client.send(Json::toCompactJson(request.toJson()) + '\n');
    const auto received = client.waitForCloseWhileReceiving();
    QVERIFY(received);
    QCOMPARE(received->size(), whole->size() + 1);
    QVERIFY(*received == *whole + '\n');
    QCOMPARE(responseOf(received), std::optional(expected));
}

void TestCommandServer::aReaderThatDoesNotReadCostsAFewPieces_data()
{
    QTest::addColumn<bool>("quitting");
    QTest::newRow("the reader goes") << false;
    QTest::newRow("the server goes, as at quit") << true;
}

void TestCommandServer::aReaderThatDoesNotReadCostsAFewPieces()
{
    QFETCH(bool, quitting);
    using QuillstemCommandPiecesAhead::Census;
    using QuillstemCommandPiecesAhead::census;
    QCOMPARE(census(), Census{});
    auto server = makeServer(m_path);
    QVERIFY_EXPECTED(server->start());
    QuillstemCommandRequest request
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::readLog);
    request.logTailLineCount = 3'000'000; // megabytes more than the socket holds
    RawClient reader;
    QVERIFY(reader.connectTo(m_path));
    QVERIFY(reader.send(Json::toCompactJson(request.toJson()) + '\n'));

    // The answer begins, the reader's buffer fills, and the pieces made ahead of the sender stop
    // at their bound: the maker waits for room, however long the reader keeps it waiting.
    QVERIFY(QuillstemTest::waitUntil([] { return census().makersWaitingForRoom == 1; }));
    QVERIFY(reader.hasBytes());
    QCOMPARE(census(),
             (Census{.makers = 1,
                     .makersWaitingForRoom = 1,
                     .piecesHeld = QuillstemCommandPiecesAhead::mostAhead}));

    // The maker's thread ends with the connection, and is waited for: none is left running.
    if (quitting) {
        server.reset();
        QCOMPARE(census(), Census{});
        return;
    }
    reader.close();
    QVERIFY(QuillstemTest::waitUntil([] { return census().makers == 0; }));
    QCOMPARE(census(), Census{});
}

void TestCommandServer::heldClientsHoldUpNoOne_data()
{
    QTest::addColumn<QByteArray>("sent");
    // Dropped at the send deadline with its answer cut short, rather than answered with the
    // receive deadline's failure.
    QTest::addColumn<bool>("dropped");
    QTest::newRow("silent") << QByteArray() << false;
    QTest::newRow("half a line") << pingLine().left(20) << false;
    QTest::newRow("never reads a large answer") << pingLineAnsweredWith(2'000'000) << true;
}

void TestCommandServer::holdClients(std::span<RawClient> held, const QByteArray &sent, bool dropped)
{
    for (RawClient &client : held) {
        QVERIFY(client.connectTo(m_path));
        if (!sent.isEmpty())
            QVERIFY(client.send(sent));
    }
    // Every large answer has begun, and stopped where the peer's buffer is full.
    if (dropped)
        QVERIFY(QuillstemTest::waitUntil(
                [&] { return std::ranges::all_of(held, &RawClient::hasBytes); }));
}

void TestCommandServer::heldClientsHoldUpNoOne()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, dropped);
    constexpr int heldCount = 8;
    // Holding eight clients whose large answers begin takes from a few hundredths of a second to
    // more than half a minute under the sanitizers on two busy cores. Measured from each client's
    // own connection, a deadline that set-up could outlast would let a client go before the test
    // looks, as it should, and the row would say nothing. So the clients that must still be held
    // wait on deadlines no set-up reaches, and the letting go is watched on a server of its own,
    // with a short deadline that no check before it has to beat.
    {
        QuillstemCommandServer::Options options;
        options.receiveTimeout = beyondAnySetUp;
        options.sendTimeout = beyondAnySetUp;
        auto server = makeServer(m_path, options);
        QVERIFY_EXPECTED(server->start());
        std::array<RawClient, heldCount> held;
        holdClients(held, sent, dropped);
        if (QTest::currentTestFailed())
            return;

        // Answered at once, while every held client still waits for its deadline.
        QVERIFY(responseOf(exchange(m_path, pingLine())));
        for (const RawClient &client : held)
            QVERIFY(!client.serverHasClosed());
        QCOMPARE(m_handlerCalls, dropped ? heldCount + 1 : 1);
    }

    // Each one is let go after its own deadline. Only the deadline being checked is short, so
    // what a client is told says which one let it go.
    QuillstemCommandServer::Options options;
    options.receiveTimeout = dropped ? beyondAnySetUp : 1000ms;
    options.sendTimeout = dropped ? 1000ms : beyondAnySetUp;
    auto server = makeServer(m_path, options);
    QVERIFY_EXPECTED(server->start());
    m_handlerCalls = 0;
    std::array<RawClient, heldCount> held;
    holdClients(held, sent, dropped);
    if (QTest::currentTestFailed())
        return;
    std::array<std::optional<std::chrono::steady_clock::time_point>, heldCount> closedAt;
    QVERIFY(QuillstemTest::waitUntil(
            [&] {
                for (int index = 0; index < heldCount; ++index) {
                    if (!closedAt[index] && held[index].serverHasClosed())
                        closedAt[index] = std::chrono::steady_clock::now();
                }
                return std::ranges::all_of(closedAt, [](const auto &at) { return bool(at); });
            },
            60s));
    const auto letGoAfter = dropped ? options.sendTimeout : options.receiveTimeout;
    for (int index = 0; index < heldCount; ++index) {
        QVERIFY(*closedAt[index] - held[index].connectedAt >= letGoAfter);
        const QByteArray received = held[index].readAvailable();
        QCOMPARE(held[index].errorNumber, 0);
        if (dropped) {
            QVERIFY(received.startsWith("{"));
            QVERIFY(received.size() < 2'000'000);
            QVERIFY(!received.endsWith('\n'));
            continue;
        }
        const auto refused = responseOf(received);
        QVERIFY(refused);
        QCOMPARE(refused->error->code, u"invalid_request"_s);
        QCOMPARE(refused->error->message,
                 QuillstemSocketError::systemCall(u"read"_s, ETIMEDOUT).description());
    }
    QCOMPARE(m_handlerCalls, dropped ? heldCount : 0);
}

void TestCommandServer::requestsReachTheHandlerInTheOrderTheyComplete()
{
    auto server = makeServer(m_path);
    QVERIFY_EXPECTED(server->start());

    const QByteArray slowLine = pingLineAnsweredWith(3);
    RawClient slow;
    QVERIFY(slow.connectTo(m_path));
    QVERIFY(slow.send(slowLine.left(30)));
    RawClient quick;
    QVERIFY(quick.connectTo(m_path));
    QVERIFY(quick.send(pingLine()));
    QVERIFY(QuillstemTest::waitUntil([&] { return quick.serverHasClosed(); }));
    QCOMPARE(m_handlerCalls, 1);
    QVERIFY(responseOf(quick.readAvailable()));

    QVERIFY(slow.send(slowLine.mid(30)));
    QVERIFY(QuillstemTest::waitUntil([&] { return slow.serverHasClosed(); }));
    const auto response = responseOf(slow.readAvailable());
    QVERIFY(response);
    QCOMPARE(response->message, u"xxx"_s);
    QCOMPARE(m_requests.size(), 2);
    QCOMPARE(m_requests.at(0).configurationReference, std::nullopt);
    QCOMPARE(m_requests.at(1).configurationReference, u"3"_s);
}

void TestCommandServer::connectionsPastTheBoundAreRefusedAtOnce()
{
    QuillstemCommandServer::Options options;
    options.maximumConnections = 8;
    options.receiveTimeout = beyondAnySetUp; // nothing here is let go by a deadline
    auto server = makeServer(m_path, options);
    QVERIFY_EXPECTED(server->start());
    const qsizetype descriptorsBefore = openDescriptors();

    constexpr int flood = 200;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int index = 0; index < options.maximumConnections + flood; ++index) {
        clients.push_back(std::make_unique<RawClient>());
        QVERIFY(clients.back()->connectTo(m_path));
    }
    const auto refused = [&] {
        return std::ranges::count_if(clients,
                                     [](const auto &client) { return client->serverHasClosed(); });
    };
    QVERIFY(QuillstemTest::waitUntil([&] { return refused() >= flood; }));
    QCOMPARE(refused(), flood);
    // The server holds its bound, no more: one descriptor per held connection.
    QCOMPARE(openDescriptors(),
             descriptorsBefore + qsizetype(clients.size()) + options.maximumConnections);
    for (const auto &client : clients) {
        if (client->serverHasClosed()) {
            // Told why, rather than reset or left without a word.
            const auto refusal = responseOf(client->readAvailable());
            QVERIFY(refusal);
            QCOMPARE(refusal->error, QuillstemCommandServer::crowdedResponse().error);
            QCOMPARE(client->errorNumber, 0);
        }
    }

    // Once the held clients go, their places are free again.
    clients.clear();
    QVERIFY(QuillstemTest::waitUntil([&] { return openDescriptors() == descriptorsBefore; }));
    QVERIFY(responseOf(exchange(m_path, pingLine())));
    QCOMPARE(m_handlerCalls, 1);
}

void TestCommandServer::clientsComingBackAtOnceAreNotRefused()
{
    // As many clients as the bound allows, each asking again the moment it has its answer: a
    // connection whose client has gone must not count against the bound.
    QuillstemCommandServer::Options options;
    options.maximumConnections = 4;
    auto server = makeServer(m_path, options);
    QVERIFY_EXPECTED(server->start());

    const QByteArray line = pingLine();
    std::atomic<int> answered = 0;
    std::atomic<int> failed = 0;
    std::atomic<int> finished = 0;
    std::vector<std::thread> clients;
    for (int client = 0; client < options.maximumConnections; ++client) {
        clients.emplace_back([&] {
            for (int request = 0; request < 100; ++request) {
                const int descriptor = SocketClient::connectTo(m_path);
                bool ok = descriptor >= 0;
                ok = ok && QuillstemSocket::sendAll(line, descriptor).has_value();
                const auto reply = ok ? QuillstemSocket::readMessage(descriptor, 1 << 20, false)
                                      : std::expected<QByteArray, QuillstemSocketError>();
                if (descriptor >= 0)
                    ::close(descriptor);
                (ok && reply && reply->endsWith('\n') ? answered : failed) += 1;
            }
            ++finished;
        });
    }
    const bool allFinished
            = QuillstemTest::waitUntil([&] { return finished == options.maximumConnections; });
    for (std::thread &client : clients)
        client.join();
    QVERIFY(allFinished);
    QCOMPARE(failed.load(), 0);
    QCOMPARE(answered.load(), 400);
}

void TestCommandServer::aClientWithARequestTakesASilentClientsPlace_data()
{
    // What each held client sends before it stops, what the one at `other` sends instead, and
    // which one gives way to a new client. A full ping is answered, and its client lingers.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("other");
    QTest::addColumn<QByteArray>("otherSent");
    QTest::addColumn<int>("gone");
    QTest::newRow("every held client silent: the oldest goes")
            << QByteArray() << -1 << QByteArray() << 0;
    QTest::newRow("the oldest sent part of a line: it goes all the same")
            << QByteArray() << 0 << pingLine().left(10) << 0;
    QTest::newRow("every held client sent one byte: the oldest goes")
            << QByteArray("{") << -1 << QByteArray() << 0;
    QTest::newRow("every held client has its answer and lingers: the first answered goes")
            << pingLine() << -1 << QByteArray() << 0;
    QTest::newRow("one has its answer among clients that sent a byte: it goes first")
            << QByteArray("{") << 5 << pingLine() << 5;
}

void TestCommandServer::aClientWithARequestTakesASilentClientsPlace()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, other);
    QFETCH(QByteArray, otherSent);
    QFETCH(int, gone);
    QuillstemCommandServer::Options options;
    options.receiveTimeout = beyondAnySetUp; // nothing here is let go by a deadline
    options.sendTimeout = beyondAnySetUp;
    auto server = makeServer(m_path, options);
    QVERIFY_EXPECTED(server->start());

    const qsizetype descriptorsBefore = openDescriptors();
    std::vector<std::unique_ptr<RawClient>> held;
    for (int index = 0; index < options.maximumConnections; ++index) {
        held.push_back(std::make_unique<RawClient>());
        RawClient &client = *held.back();
        QVERIFY(client.connectTo(m_path));
        const QByteArray bytes = index == other ? otherSent : sent;
        if (!bytes.isEmpty())
            QVERIFY(client.send(bytes));
        // Held in this order: the server holds each (a descriptor of its own), with what it
        // sent read and any answer out, before the next connects.
        QVERIFY(QuillstemTest::waitUntil(
                [&] { return openDescriptors() == descriptorsBefore + 2 * (index + 1); }));
        if (bytes == pingLine())
            QVERIFY(QuillstemTest::waitUntil([&] { return client.serverHasClosed(); }));
        else
            QVERIFY(QuillstemTest::waitUntil([&] { return client.serverHasReadAll(); }));
    }
    const int answeredBefore = m_handlerCalls;

    // Answered at once, far sooner than any held client would be let go by a deadline.
    const auto answer = politePing(m_path);
    QVERIFY(answer);
    QVERIFY(answer->ok);
    QCOMPARE(m_handlerCalls, answeredBefore + 1);

    for (int index = 0; index < int(held.size()); ++index) {
        RawClient &client = *held.at(index);
        QCOMPARE(client.serverHasGone(), index == gone);
        if (index != gone)
            continue;
        const auto told = responseOf(client.readAvailable());
        QVERIFY(told);
        QCOMPARE(client.errorNumber, 0);
        // An answered client keeps its answer; any other is told why it gets none.
        if ((index == other ? otherSent : sent) == pingLine())
            QVERIFY(told->ok);
        else
            QCOMPARE(told->error, QuillstemCommandServer::crowdedResponse().error);
    }
}

void TestCommandServer::readersThatStopTakingTheirAnswerGiveWay_data()
{
    // Which held client asks for a long log and never reads it (every one when -1), what the
    // others send before they stop, and which one gives way to a new client.
    QTest::addColumn<int>("reader");
    QTest::addColumn<QByteArray>("othersSent");
    QTest::addColumn<int>("gone");
    QTest::newRow("every held client stopped taking its log: the first to stop goes")
            << -1 << QByteArray() << 0;
    QTest::newRow("one stopped taking its log among clients that sent a byte: it goes first")
            << 5 << QByteArray("{") << 5;
}

void TestCommandServer::readersThatStopTakingTheirAnswerGiveWay()
{
    QFETCH(int, reader);
    QFETCH(QByteArray, othersSent);
    QFETCH(int, gone);
    using QuillstemCommandPiecesAhead::census;
    QuillstemCommandServer::Options options;
    options.receiveTimeout = beyondAnySetUp; // nothing here is let go by a deadline
    options.sendTimeout = beyondAnySetUp;
    auto server = makeServer(m_path, options);
    QVERIFY_EXPECTED(server->start());
    QuillstemCommandRequest request
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::readLog);
    request.logTailLineCount = 3'000'000; // megabytes more than a socket holds
    const QByteArray asksForTheLog = Json::toCompactJson(request.toJson()) + '\n';

    const qsizetype descriptorsBefore = openDescriptors();
    std::vector<std::unique_ptr<RawClient>> held;
    int readers = 0;
    for (int index = 0; index < options.maximumConnections; ++index) {
        held.push_back(std::make_unique<RawClient>());
        RawClient &client = *held.back();
        QVERIFY(client.connectTo(m_path));
        const bool reads = reader < 0 || index == reader;
        const QByteArray bytes = reads ? asksForTheLog : othersSent;
        if (!bytes.isEmpty())
            QVERIFY(client.send(bytes));
        QVERIFY(QuillstemTest::waitUntil(
                [&] { return openDescriptors() >= descriptorsBefore + 2 * (index + 1); }));
        if (!reads) {
            QVERIFY(QuillstemTest::waitUntil([&] { return client.serverHasReadAll(); }));
            continue;
        }
        // Held in this order: its answer has begun and stopped, the pieces made ahead of it
        // waiting for a reader that takes none, before the next connects.
        ++readers;
        QVERIFY(QuillstemTest::waitUntil([&] { return census().makersWaitingForRoom == readers; }));
        QVERIFY(client.hasBytes());
    }
    const int answeredBefore = m_handlerCalls;

    // Answered at once, far sooner than any held client would be let go by a deadline.
    const auto answer = politePing(m_path);
    QVERIFY(answer);
    QVERIFY(answer->ok);
    QCOMPARE(m_handlerCalls, answeredBefore + 1);
    // One reader made room; every other held client is still connected, its answer waiting.
    for (int index = 0; index < int(held.size()); ++index)
        QCOMPARE(held.at(index)->serverHasGone(), index == gone);
    QVERIFY(held.at(gone)->hasBytes()); // what it was sent before is still its own to read
}

void TestCommandServer::aRequestEndedByTheEndOfTheStreamIsAnswered_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("answer"); // "ok", an error code, or empty for no answer
    QByteArray ping = pingLine();
    ping.chop(1);
    QTest::newRow("a ping without its line feed") << ping << "ok";
    QTest::newRow("not JSON, without a line feed") << QByteArray("hello") << "invalid_request";
    QTest::newRow("nothing at all") << QByteArray() << "";
}

void TestCommandServer::aRequestEndedByTheEndOfTheStreamIsAnswered()
{
    QFETCH(QByteArray, sent);
    QFETCH(QString, answer);
    auto server = makeServer(m_path);
    QVERIFY_EXPECTED(server->start());
    RawClient client;
    QVERIFY(client.connectTo(m_path));
    QVERIFY(client.send(sent));
    QVERIFY(client.endSending());
    QVERIFY(QuillstemTest::waitUntil([&] { return client.serverHasClosed(); }));
    const QByteArray received = client.readAvailable();
    if (answer.isEmpty()) {
        QCOMPARE(received, QByteArray());
        QCOMPARE(m_handlerCalls, 0);
        return;
    }
    const auto response = responseOf(received);
    QVERIFY(response);
    QCOMPARE(response->ok ? u"ok"_s : response->error->code, answer);
}

void TestCommandServer::restOfTheRequestIsReadBeforeClosing_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("sentAfterAnswer");
    QTest::addColumn<QString>("answer"); // "ok", an error code, or empty for no answer
    const QByteArray pastTheBuffer(600 * 1024, 'y');
    QTest::newRow("a second line") << pingLine() + pingLine() << QByteArray() << "ok";
    QTest::newRow("more than the socket holds after the line") << pingLine() + pastTheBuffer + '\n'
                                                               << QByteArray() << "ok";
    QTest::newRow("more once the answer has arrived") << pingLine() << pingLine() << "ok";
    QTest::newRow("over the size limit")
            << QByteArray(QuillstemCommandServer::maximumMessageSize * 3 / 2, 'x') << QByteArray()
            << "invalid_request";
    QTest::newRow("line feed first, then more") << '\n' + pastTheBuffer << QByteArray() << "";
}

void TestCommandServer::restOfTheRequestIsReadBeforeClosing()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, sentAfterAnswer);
    QFETCH(QString, answer);
    auto server = makeServer(m_path);
    QVERIFY_EXPECTED(server->start());

    // A reset or a closed connection would fail the client's write or read, and could cost it
    // the answer.
    ThreadedClient client(m_path, sent, sentAfterAnswer);
    QVERIFY(client.waitForFinished());
    QCOMPARE(client.outcome().error, QString());
    const QByteArray &reply = client.outcome().reply;
    if (answer.isEmpty()) {
        QCOMPARE(reply, QByteArray());
        QCOMPARE(m_handlerCalls, 0);
        return;
    }
    const auto response = responseOf(reply);
    QVERIFY(response);
    if (answer == u"ok"_s) {
        QVERIFY(response->ok);
        QCOMPARE(m_handlerCalls, 1);
    } else {
        QCOMPARE(response->error->code, answer);
        QCOMPARE(m_handlerCalls, 0);
    }
}

void TestCommandServer::copiesStartingTogetherOverAStaleSocket()
{
    QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
    constexpr int copies = 4;
    // The race is narrow; several rounds give a copy that slips past the lock its chance.
    for (int round = 0; round < 10; ++round) {
        QVERIFY(SocketTestSupport::makeStaleSocket(m_path));
        std::latch ready(copies);
        std::latch tried(copies);
        std::array<std::optional<QuillstemCommandServerError::Kind>, copies> refusals;
        std::array<bool, copies> served{};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int index = 0; index < copies; ++index) {
            threads.emplace_back(QThread::create([&, index] {
                auto server = makeServer(m_path);
                ready.arrive_and_wait();
                const auto started = server->start();
                if (!started)
                    refusals[index] = started.error().kind;
                tried.arrive_and_wait();
                // Reachable at the path: not a socket file that another copy unlinked.
                served[index] = started && QuillstemSocket::isSocketAcceptingConnections(m_path);
            }));
            threads.back()->start();
        }
        for (const auto &thread : threads)
            QVERIFY(thread->wait(QDeadlineTimer(QuillstemTest::hangBound(20s))));
        QCOMPARE(std::ranges::count(served, true), 1);
        QCOMPARE(std::ranges::count(refusals, QuillstemCommandServerError::Kind::alreadyRunning),
                 copies - 1);
        QVERIFY(!QFile::exists(m_path));
    }
    QCOMPARE(modeOf(QuillstemSocketLock::lockPath(m_path)) & 0777, mode_t(0600));
}

void TestCommandServer::destroyingClosesEveryConnectionAtOnce()
{
    HandlerGate gate;
    // Only the end of the server can close a peer.
    QuillstemCommandServer::Options options;
    options.receiveTimeout = beyondAnySetUp;
    options.sendTimeout = beyondAnySetUp;
    auto server = makeServer(m_path, options);
    QVERIFY_EXPECTED(server->start());

    std::array<RawClient, 4> notReading;
    for (RawClient &client : notReading) {
        QVERIFY(client.connectTo(m_path));
        QVERIFY(client.send(pingLineAnsweredWith(2'000'000)));
    }
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return std::ranges::all_of(notReading, &RawClient::hasBytes); }));
    RawClient silent;
    QVERIFY(silent.connectTo(m_path));
    m_gate = &gate;
    RawClient waiting;
    QVERIFY(waiting.connectTo(m_path));
    QVERIFY(waiting.send(pingLine()));
    QVERIFY(QuillstemTest::waitUntil([this] { return m_handlerCalls == 5; }));

    // Long before any deadline, every peer sees the end.
    server.reset();
    QVERIFY(QuillstemTest::waitUntil(
            [&] {
                return silent.serverHasClosed() && waiting.serverHasClosed()
                        && std::ranges::all_of(notReading, &RawClient::serverHasClosed);
            },
            5s));
    Q_EMIT gate.opened();
    // The gate resumes its waiter from the event loop: it must outlive that, or the handler and
    // the server's task waiting for it are never resumed and never freed.
    QVERIFY(QuillstemTest::waitUntil([this] { return m_handlersFinished == m_handlerCalls; }));
    QCOMPARE(waiting.readAvailable(), QByteArray());
}

QS_REGISTER_TEST(TestCommandServer);
#include "tst_CommandServer.moc"
