#include "SocketFuzzing.h"

#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandRequestMetadata.h"
#include "Commands/QuillstemCommandServer.h"
#include "Commands/QuillstemSocket.h"
#include "ProtocolMutator.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace SocketFuzzing {

namespace {

using namespace std::chrono_literals;

constexpr auto receiveTimeout = 200ms;
constexpr auto sendTimeout = 5s;

// How the test handler answers a request, derived from its identifier so that a client can tell
// the exact bytes it must receive: a quarter of the answers are larger than the socket holds,
// a third wait a little before answering.
struct Answer
{
    qsizetype messageSize = 0;
    std::chrono::milliseconds delay{0};
};

Answer answerFor(const QuillstemCommandRequest &request)
{
    const size_t hash = qHash(request.id.toRfc4122());
    Answer answer;
    if (hash % 4 == 0)
        answer.messageSize = 200'000 + qsizetype(hash % 100'000);
    if ((hash >> 8) % 3 == 0)
        answer.delay = std::chrono::milliseconds((hash >> 16) % 8);
    return answer;
}

QuillstemCommandResponse responseFor(const QuillstemCommandRequest &request)
{
    const Answer answer = answerFor(request);
    if (answer.messageSize == 0)
        return QuillstemCommandResponse::success(request);
    return QuillstemCommandResponse::success(request, QString(answer.messageSize, u'm'));
}

// What a connection did, besides its bytes.
enum class Ending {
    lineFeed, // a line feed follows the input
    endOfStream, // the client shuts down writing after the input
    silence, // the client sends the input and waits: the receive deadline answers
    abandon, // the client closes midway or without reading: nothing to check
};

struct Shared
{
    std::atomic<bool> stop = false;
    std::atomic<qint64> connections = 0;
    std::atomic<qint64> answered = 0;
    std::atomic<qint64> large = 0;
    std::atomic<qint64> dropped = 0; // late readers let go at the send deadline
    QMutex mutex; // guards failure and failedInput
    QString failure;
    QByteArray failedInput;
};

int connectTo(const QString &path)
{
    const auto address = QuillstemSocket::makeSocketAddress(path);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A server that never answers fails the run instead of hanging it.
    const timeval limit{10, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(
                descriptor, reinterpret_cast<const sockaddr *>(&address->address), address->length)
        != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// The exact bytes the server must send for what the client sent. A failure answer carries a
// fresh identifier where the message had none; such identifiers can only be checked for form.
struct Expected
{
    QByteArray bytes;
    bool freshRequestID = false;
    bool freshInvocationID = false;
};

// nullopt where the rules allow more than one answer: a message near the size limit, whose cut
// depends on how the server's receives fell.
std::optional<Expected> expectedReply(const QByteArray &sent, Ending ending)
{
    const qsizetype lineFeed = sent.indexOf('\n');
    const QByteArray line = lineFeed >= 0 ? sent.left(lineFeed) : sent;
    if (sent.size()
        > QuillstemCommandServer::maximumMessageSize - QuillstemSocket::receiveBufferSize)
        return std::nullopt;
    QuillstemCommandResponse response;
    std::optional<QuillstemCommandRequestMetadata> metadata;
    bool decoded = false;
    if (lineFeed < 0 && ending == Ending::silence) {
        response = QuillstemCommandRequestMetadata::failureResponse(
                {},
                QuillstemSocketError::systemCall(QStringLiteral("read"), ETIMEDOUT).description());
    } else if (line.isEmpty()) {
        return Expected{};
    } else if (const auto request = QuillstemCommandRequest::decode(line)) {
        response = responseFor(*request);
        decoded = true;
    } else {
        response = QuillstemCommandRequestMetadata::failureResponse(
                line, QuillstemCommandRequest::decodingFailureMessage(request.error()));
        if (auto read = QuillstemCommandRequestMetadata::decode(line))
            metadata = *read;
    }
    auto encoded = response.encode();
    if (!encoded)
        return Expected{};
    return Expected{*encoded + '\n',
                    !decoded && !(metadata && metadata->id),
                    !decoded && !(metadata && metadata->invocationID)};
}

bool sameAnswer(const QByteArray &received, const Expected &expected)
{
    if (received == expected.bytes)
        return true;
    if (!expected.freshRequestID && !expected.freshInvocationID)
        return false;
    if (!received.endsWith('\n') || received.count('\n') != 1)
        return false;
    const auto receivedObject = Json::parseObject(received.chopped(1));
    const auto expectedObject = Json::parseObject(expected.bytes.chopped(1));
    if (!receivedObject || !expectedObject)
        return false;
    QJsonObject left = *receivedObject;
    QJsonObject right = *expectedObject;
    const auto setAside = [&left, &right](const QString &key) {
        const bool wellFormed = !QUuid::fromString(left.value(key).toString()).isNull();
        left.remove(key);
        right.remove(key);
        return wellFormed;
    };
    if (expected.freshRequestID && !setAside(QStringLiteral("requestID")))
        return false;
    if (expected.freshInvocationID && !setAside(QStringLiteral("invocationID")))
        return false;
    return left == right;
}

void fail(Shared &shared, const QString &rule, const QByteArray &input)
{
    QMutexLocker locker(&shared.mutex);
    if (shared.failure.isEmpty()) {
        shared.failure = rule;
        shared.failedInput = input;
    }
    shared.stop = true;
}

// One client: connection after connection until told to stop.
void client(const QString &path,
            const QList<QByteArray> &corpus,
            std::uint64_t seed,
            const Options &options,
            std::chrono::steady_clock::time_point deadline,
            Shared &shared)
{
    ProtocolMutator mutator(seed);
    std::mt19937_64 random(seed ^ 0x5eed);
    const auto chance = [&random](int percent) {
        return int(random() % 100) < percent;
    };
    while (!shared.stop && std::chrono::steady_clock::now() < deadline) {
        if (options.runs >= 0 && shared.connections >= options.runs)
            return;
        ++shared.connections;
        QByteArray input = mutator.mutate(corpus);
        Ending ending = Ending::lineFeed;
        if (chance(5))
            ending = Ending::abandon;
        else if (chance(5))
            ending = Ending::silence;
        else if (chance(30))
            ending = Ending::endOfStream;
        if (ending == Ending::lineFeed)
            input.append('\n');
        // Now and then more after the line: it must be read away, never reset the answer.
        if (ending == Ending::lineFeed && chance(10))
            input.append(mutator.mutate(corpus)).append('\n');

        // The server's deadlines start no earlier than these moments; on a loaded machine a
        // client can miss them, and then the deadline's answer is the right one.
        const auto connecting = std::chrono::steady_clock::now();
        const int descriptor = connectTo(path);
        if (descriptor < 0) {
            fail(shared, QStringLiteral("the server refused a connection"), input);
            return;
        }
        // Random pieces, each its own send, now and then with a pause between them so that the
        // server reads them apart.
        qsizetype written = 0;
        bool writeFailed = false;
        const qsizetype abandonAt = ending == Ending::abandon
                ? qsizetype(random() % quint64(input.size() + 1))
                : input.size();
        while (written < abandonAt && !writeFailed) {
            const qsizetype piece
                    = std::min<qsizetype>(abandonAt - written, 1 + qsizetype(random() % 4096));
            const ssize_t sent
                    = ::send(descriptor, input.constData() + written, size_t(piece), MSG_NOSIGNAL);
            if (sent <= 0)
                writeFailed = true;
            else
                written += sent;
            if (chance(20))
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        }
        if (ending == Ending::abandon) {
            ::close(descriptor);
            continue;
        }
        if (writeFailed) {
            ::close(descriptor);
            fail(shared, QStringLiteral("the server stopped taking a request"), input);
            return;
        }
        if (ending == Ending::endOfStream)
            ::shutdown(descriptor, SHUT_WR);
        const auto writtenAt = std::chrono::steady_clock::now();
        const bool lateRequest = writtenAt - connecting >= receiveTimeout;

        const auto reply = QuillstemSocket::readMessage(descriptor, 1 << 24, false);
        const bool lateReader = std::chrono::steady_clock::now() - writtenAt >= sendTimeout;
        ::close(descriptor);
        // A client dropped at the send deadline may find the connection reset.
        if (!reply && lateReader) {
            ++shared.dropped;
            continue;
        }
        if (!reply) {
            fail(shared,
                 QStringLiteral("reading the answer failed: ") + reply.error().description(),
                 input);
            return;
        }
        ++shared.answered;
        if (reply->size() > 100'000)
            ++shared.large;
        const auto expected = expectedReply(input, ending);
        const auto excused = [&] {
            if (lateRequest && sameAnswer(*reply, *expectedReply(QByteArray(), Ending::silence)))
                return true;
            // Dropped at the send deadline: what came is the start of the answer.
            if (lateReader && expected->bytes.startsWith(*reply)) {
                ++shared.dropped;
                return true;
            }
            return false;
        };
        if (expected && !sameAnswer(*reply, *expected) && !excused()) {
            fail(shared,
                 QStringLiteral("the answer is not the one due: received %1 bytes, expected %2")
                         .arg(reply->size())
                         .arg(expected->bytes.size()),
                 input);
            return;
        }
        if (!expected
            && !(reply->isEmpty() || (reply->endsWith('\n') && reply->count('\n') == 1))) {
            fail(shared, QStringLiteral("the answer is not one line"), input);
            return;
        }
    }
}

qsizetype openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd"))
            .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
            .size();
}

} // namespace

int run(const Options &options, const QList<QByteArray> &corpus)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("quillstem.sock"));
    QuillstemCommandServer::Options serverOptions;
    serverOptions.receiveTimeout = receiveTimeout;
    serverOptions.sendTimeout = sendTimeout;
    std::atomic<bool> offMainThread = false;
    QuillstemCommandServer server(
            path,
            [&offMainThread](QuillstemCommandRequest request,
                             std::stop_token) -> QCoro::Task<QuillstemCommandResponse> {
                if (QThread::currentThread() != QCoreApplication::instance()->thread())
                    offMainThread = true;
                const Answer answer = answerFor(request);
                if (answer.delay > 0ms)
                    co_await QCoro::sleepFor(answer.delay);
                co_return responseFor(request);
            },
            serverOptions);
    if (const auto started = server.start(); !started) {
        std::fprintf(stderr, "%s\n", qPrintable(started.error().description()));
        return 1;
    }
    const qsizetype descriptorsBefore = openDescriptors();

    Shared shared;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(options.seconds));
    std::vector<std::thread> clients;
    for (int index = 0; index < options.clients; ++index)
        clients.emplace_back(client,
                             path,
                             std::cref(corpus),
                             options.seed + std::uint64_t(index),
                             std::cref(options),
                             deadline,
                             std::ref(shared));

    // The server lives on this thread's event loop until every client is done.
    std::atomic<int> finished = 0;
    std::thread watcher([&clients, &finished] {
        for (std::thread &thread : clients)
            thread.join();
        finished = 1;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finished)
            loop.quit();
    });
    poll.start(20ms);
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, &loop, [&] {
        std::printf("%lld connections, %lld answered, %lld large answers, %lld late readers "
                    "dropped\n",
                    shared.connections.load(),
                    shared.answered.load(),
                    shared.large.load(),
                    shared.dropped.load());
        std::fflush(stdout);
    });
    report.start(30s);
    loop.exec();
    watcher.join();

    // Everything the clients left behind is closed in the end: deadlines, drains and all.
    QEventLoop settle;
    QTimer settleCheck;
    QTimer settleLimit;
    QObject::connect(&settleCheck, &QTimer::timeout, &settle, [&] {
        if (openDescriptors() <= descriptorsBefore)
            settle.quit();
    });
    QObject::connect(&settleLimit, &QTimer::timeout, &settle, &QEventLoop::quit);
    settleCheck.start(20ms);
    settleLimit.start(sendTimeout * 3);
    settle.exec();
    if (shared.failure.isEmpty() && openDescriptors() > descriptorsBefore)
        shared.failure
                = QStringLiteral(
                          "connections were left open: %1 descriptors more than at the start")
                          .arg(openDescriptors() - descriptorsBefore);
    if (shared.failure.isEmpty() && offMainThread)
        shared.failure = QStringLiteral("the handler ran off the main thread");

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!shared.failure.isEmpty()) {
        std::fprintf(stderr,
                     "socket mode broke a rule: %s\ninput: %s\n",
                     qPrintable(shared.failure),
                     shared.failedInput.left(400).toPercentEncoding(" {}[]:,\"").constData());
        if (!options.crashFolder.isEmpty()) {
            QDir().mkpath(options.crashFolder);
            QFile file(QDir(options.crashFolder)
                               .filePath(QStringLiteral("socket-input-%1")
                                                 .arg(qHash(shared.failedInput),
                                                      16,
                                                      16,
                                                      QLatin1Char('0'))));
            if (file.open(QIODevice::WriteOnly))
                file.write(shared.failedInput);
        }
        return 1;
    }
    std::printf("done: %lld connections from %d clients in %.0f s, %lld answered (%lld large, "
                "%lld late readers dropped), no "
                "rule broken\n",
                shared.connections.load(),
                options.clients,
                elapsed.count(),
                shared.answered.load(),
                shared.large.load(),
                shared.dropped.load());
    return 0;
}

} // namespace SocketFuzzing
