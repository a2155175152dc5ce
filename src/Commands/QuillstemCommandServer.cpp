#include "QuillstemCommandServer.h"

#include "Commands/QuillstemCommandConnection.h"
#include "Commands/QuillstemCommandRequestMetadata.h"
#include "Commands/QuillstemSocketError.h"

#include <QFile>
#include <QFuture>
#include <QSocketNotifier>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Connections taken from the queue in one go before the event loop gets its turn again, and
// with it the ends of the connections answered meanwhile.
constexpr int acceptBatch = 16;
// How long accepting rests after the process ran out of descriptors or memory.
constexpr auto exhaustionPause = 100ms;
// From this many listed entries on, an answer is encoded on a worker thread.
constexpr qsizetype entriesEncodedOnAWorker = 200;

// Accept failures that say nothing about the listener itself: try again.
bool isTransientAcceptError(int error)
{
    return error == EINTR || error == ECONNABORTED || error == EPROTO;
}

// Running out of descriptors or memory passes; resting keeps the loop from spinning meanwhile.
bool isExhaustionAcceptError(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

QuillstemCommandResponse invalidRequestResponse(const QByteArray &message, const QString &reason)
{
    return QuillstemCommandRequestMetadata::failureResponse(message, reason);
}

} // namespace

QuillstemCommandServer::QuillstemCommandServer(QString socketPath,
                                               Handler handler,
                                               Options options,
                                               QObject *parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_handler(std::move(handler))
    , m_options(std::move(options))
{
    m_deadlineTimer.setSingleShot(true);
    m_deadlineTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &QuillstemCommandServer::expireDeadlines);
    m_acceptPause.setSingleShot(true);
    connect(&m_acceptPause, &QTimer::timeout, this, [this] {
        if (m_listenerNotifier) {
            m_listenerNotifier->setEnabled(true);
            acceptConnections();
        }
    });
}

QuillstemCommandServer::QuillstemCommandServer(QString socketPath, Handler handler, QObject *parent)
    : QuillstemCommandServer(std::move(socketPath), std::move(handler), Options{}, parent)
{ }

QuillstemCommandServer::~QuillstemCommandServer()
{
    stop();
    m_connections.clear();
}

std::expected<void, QuillstemCommandServerError> QuillstemCommandServer::start()
{
    if (isListening())
        return std::unexpected(QuillstemCommandServerError::alreadyRunning(m_socketPath));
    auto listening = QuillstemListeningSocket::listen(m_socketPath, listenBacklog());
    if (!listening)
        return std::unexpected(listening.error());
    m_listening = *std::move(listening);
    m_listenerNotifier
            = new QSocketNotifier(m_listening->descriptor(), QSocketNotifier::Read, this);
    connect(m_listenerNotifier,
            &QSocketNotifier::activated,
            this,
            &QuillstemCommandServer::acceptConnections);
    return {};
}

void QuillstemCommandServer::stop()
{
    if (!m_listening)
        return;
    m_acceptPause.stop();
    // Off before its descriptor is closed; deleted later, as a handler may stop the server from
    // within the notifier's own signal.
    m_listenerNotifier->setEnabled(false);
    m_listenerNotifier->deleteLater();
    m_listenerNotifier = nullptr;
    const QuillstemListeningSocket listening = *std::exchange(m_listening, std::nullopt);
    ::shutdown(listening.descriptor(), SHUT_RDWR);
    ::close(listening.descriptor());

    // Requests not yet delivered are not waited for; those with the handler are answered.
    std::vector<quint64> unanswered;
    for (const auto &[serial, connection] : m_connections) {
        if (connection->phase() == Connection::Phase::receiving)
            unanswered.push_back(serial);
    }
    for (const quint64 serial : unanswered)
        close(serial);

    listening.removeFile();
}

QuillstemCommandResponse QuillstemCommandServer::unauthorizedPeerResponse()
{
    const auto fresh = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    return QuillstemCommandResponse::failure(
            fresh.id,
            fresh.invocationID,
            {.code = u"unauthorized_peer"_s,
             .message = u"Quillstem only accepts commands from the signed-in macOS user."_s});
}

void QuillstemCommandServer::acceptConnections()
{
    // A handler that answers at once runs inside this loop; should it stop or even destroy the
    // server, the loop must notice before it touches anything again.
    const QPointer<QuillstemCommandServer> alive(this);
    for (int accepted = 0; accepted < acceptBatch && alive && m_listening; ++accepted) {
        const int descriptor = ::accept4(
                m_listening->descriptor(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            const int error = errno;
            if (isTransientAcceptError(error))
                continue;
            if (isExhaustionAcceptError(error) && m_listenerNotifier) {
                m_listenerNotifier->setEnabled(false);
                m_acceptPause.start(exhaustionPause);
            }
            return; // EAGAIN: the queue is empty
        }
        // Refused at once, rather than left in the queue where the client would wait unseen;
        // but a client that has something to say goes before one that never said anything.
        if (!admitsMoreConnections()) {
            closeFinishedConnections();
            if (!admitsMoreConnections() && !closeLongestSilentConnection()) {
                ::close(descriptor);
                continue;
            }
        }
        beginConnection(descriptor);
    }
}

bool QuillstemCommandServer::admitsMoreConnections() const
{
    if (std::ssize(m_connections) >= m_options.maximumConnections)
        return false;
    qsizetype buffered = 0;
    for (const auto &entry : m_connections)
        buffered += entry.second->bufferedBytes();
    return buffered < m_options.maximumBufferedBytes;
}

void QuillstemCommandServer::closeFinishedConnections()
{
    // Clients that read their answer close at once, but within one pass of the accept loop the
    // same clients can come back many times before their ends are seen: look now rather than
    // count them against the bound.
    std::vector<quint64> lingering;
    for (const auto &[serial, connection] : m_connections) {
        if (connection->phase() == Connection::Phase::lingering)
            lingering.push_back(serial);
    }
    for (const quint64 serial : lingering)
        linger(serial);
}

bool QuillstemCommandServer::closeLongestSilentConnection()
{
    // Only the count can be relieved this way: a silent connection holds no bytes.
    if (std::ssize(m_connections) < m_options.maximumConnections)
        return false;
    // Serials grow with each accept, and a connection that has sent nothing has been idle since
    // it was accepted: the silent one of the lowest serial is the longest idle.
    std::optional<quint64> longest;
    for (const auto &[serial, connection] : m_connections) {
        if ((!longest || serial < *longest) && connection->hasReceivedNothing())
            longest = serial;
    }
    if (!longest)
        return false;
    close(*longest);
    return admitsMoreConnections();
}

int QuillstemCommandServer::listenBacklog()
{
    QFile setting(u"/proc/sys/net/core/somaxconn"_s);
    if (setting.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int value = QByteArray(setting.read(32)).trimmed().toInt(&ok);
        if (ok && value > 0)
            return value;
    }
    return SOMAXCONN;
}

void QuillstemCommandServer::beginConnection(int descriptor)
{
    const quint64 serial = m_nextSerial++;
    m_connections.emplace(serial, std::make_unique<Connection>(descriptor, serial));

    // The peer check comes before reading: a foreign peer's bytes are never looked at.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const uid_t expectedUser = m_options.effectiveUser ? m_options.effectiveUser() : ::geteuid();
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials || credentials.uid != expectedUser) {
        answer(serial, unauthorizedPeerResponse());
        return;
    }
    find(serial)->deadline = std::chrono::steady_clock::now() + m_options.receiveTimeout;
    readRequest(serial);
}

void QuillstemCommandServer::readRequest(quint64 serial)
{
    Connection *connection = find(serial);
    if (!connection)
        return;
    switch (connection->receive(maximumMessageSize)) {
    case Connection::ReceiveStatus::waiting:
        connection->watchReadable(this, [this, serial] { readable(serial); });
        armDeadlineTimer(*connection);
        return;
    case Connection::ReceiveStatus::complete:
        dispatch(serial, connection->takeMessage());
        return;
    case Connection::ReceiveStatus::closedEmpty:
        close(serial);
        return;
    case Connection::ReceiveStatus::failed:
        answer(serial, invalidRequestResponse({}, connection->failure().description()));
        return;
    }
}

void QuillstemCommandServer::dispatch(quint64 serial, QByteArray message)
{
    // The peer's first byte ended the line: nothing to answer.
    if (message.isEmpty()) {
        linger(serial);
        return;
    }
    auto request = QuillstemCommandRequest::decode(message);
    if (!request) {
        answer(serial,
               invalidRequestResponse(
                       message, QuillstemCommandRequest::decodingFailureMessage(request.error())));
        return;
    }
    Connection *connection = find(serial);
    connection->setPhase(Connection::Phase::handling);
    connection->deadline.reset();
    connection->pauseWatching();
    // A handler that does not wait answers before this returns; the connection may be gone then.
    auto task = answerRequest(m_handler, std::move(*request), serial, QPointer(this));
    Q_UNUSED(task) // runs on by itself
}

QCoro::Task<> QuillstemCommandServer::answerRequest(Handler handler,
                                                    QuillstemCommandRequest request,
                                                    quint64 serial,
                                                    QPointer<QuillstemCommandServer> server)
{
    auto handling = handler(std::move(request));
    QuillstemCommandResponse response = co_await std::move(handling);
    if (!server)
        co_return; // the connection was closed with the server
    if (response.listedEntryCount() < entriesEncodedOnAWorker) {
        server->answer(serial, response);
        co_return;
    }
    // Thousands of configurations or simulators take longer to encode than a frame lasts: the
    // loop goes on meanwhile.
    QFuture<std::optional<Pieces>> encoding = QtFuture::makeReadyFuture().then(
            QtFuture::Launch::Async, [response]() -> std::optional<Pieces> {
                auto pieces = response.encodedPieces();
                return pieces ? std::optional(*std::move(pieces)) : std::nullopt;
            });
    std::optional<Pieces> pieces = co_await encoding;
    if (server)
        server->send(serial, std::move(pieces));
}

void QuillstemCommandServer::answer(quint64 serial, const QuillstemCommandResponse &response)
{
    // Made piece by piece as the peer takes it: a long log is never encoded whole in one go.
    auto pieces = response.encodedPieces();
    send(serial, pieces ? std::optional(*std::move(pieces)) : std::nullopt);
}

void QuillstemCommandServer::send(quint64 serial, std::optional<Pieces> pieces)
{
    Connection *connection = find(serial);
    if (!connection)
        return;
    // The send deadline runs from here, whatever the request phase left.
    connection->deadline = std::chrono::steady_clock::now() + m_options.sendTimeout;
    if (!pieces) {
        linger(serial); // nothing is written; the connection closes
        return;
    }
    connection->setAnswer([pieces = *std::move(pieces), ended = false]() mutable {
        if (ended)
            return QByteArray();
        QByteArray piece = pieces();
        if (!piece.isEmpty())
            return piece;
        ended = true;
        return QByteArrayLiteral("\n");
    });
    connection->setPhase(Connection::Phase::sending);
    writeAnswer(serial);
}

void QuillstemCommandServer::writeAnswer(quint64 serial)
{
    Connection *connection = find(serial);
    if (!connection)
        return;
    switch (connection->send()) {
    case Connection::SendStatus::waiting:
    case Connection::SendStatus::yielded:
        connection->watchWritable(this, [this, serial] { writeAnswer(serial); });
        armDeadlineTimer(*connection);
        return;
    case Connection::SendStatus::failed:
        close(serial);
        return;
    case Connection::SendStatus::sent:
        linger(serial);
        return;
    }
}

void QuillstemCommandServer::linger(quint64 serial)
{
    Connection *connection = find(serial);
    if (!connection)
        return;
    // Whatever the peer sent past its request is read away before closing, so that the close
    // does not reset a connection whose answer the peer has still to read.
    switch (connection->drain(maximumMessageSize)) {
    case Connection::DrainStatus::finished:
    case Connection::DrainStatus::overBudget:
        close(serial);
        return;
    case Connection::DrainStatus::waiting:
        break;
    }
    if (connection->phase() != Connection::Phase::lingering) {
        connection->setPhase(Connection::Phase::lingering);
        connection->shutdownWriting();
        if (!connection->deadline)
            connection->deadline = std::chrono::steady_clock::now() + m_options.sendTimeout;
    }
    connection->watchReadable(this, [this, serial] { readable(serial); });
    armDeadlineTimer(*connection);
}

void QuillstemCommandServer::readable(quint64 serial)
{
    const Connection *connection = find(serial);
    if (!connection)
        return;
    if (connection->phase() == Connection::Phase::receiving)
        readRequest(serial);
    else if (connection->phase() == Connection::Phase::lingering)
        linger(serial);
}

void QuillstemCommandServer::close(quint64 serial)
{
    m_connections.erase(serial);
}

QuillstemCommandConnection *QuillstemCommandServer::find(quint64 serial) const
{
    const auto found = m_connections.find(serial);
    return found == m_connections.end() ? nullptr : found->second.get();
}

void QuillstemCommandServer::armDeadlineTimer(const Connection &connection)
{
    // Only connections that wait arm the timer; one served in a single pass never touches it.
    if (!connection.deadline)
        return;
    if (m_deadlineTimer.isActive() && m_deadlineTimerDue <= *connection.deadline)
        return;
    m_deadlineTimerDue = *connection.deadline;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            m_deadlineTimerDue - std::chrono::steady_clock::now());
    m_deadlineTimer.start(std::max(left, 0ms));
}

void QuillstemCommandServer::expireDeadlines()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<quint64> expired;
    for (const auto &[serial, connection] : m_connections) {
        if (connection->deadline && *connection->deadline <= now)
            expired.push_back(serial);
    }
    const QPointer<QuillstemCommandServer> alive(this); // a handler may run in here
    for (const quint64 serial : expired) {
        if (!alive)
            return;
        const Connection *connection = find(serial);
        if (!connection)
            continue;
        if (connection->phase() != Connection::Phase::receiving) {
            close(serial); // the peer did not take its answer in time; its buffer goes with it
            continue;
        }
        // Bytes that arrived in time count, even when the timer is served before them.
        readRequest(serial);
        if (!alive)
            return;
        connection = find(serial);
        if (connection && connection->phase() == Connection::Phase::receiving)
            answer(serial,
                   invalidRequestResponse(
                           {},
                           QuillstemSocketError::systemCall(u"read"_s, ETIMEDOUT).description()));
    }
    // The next deadline of those still waiting; connections served just now armed their own.
    for (const auto &entry : m_connections)
        armDeadlineTimer(*entry.second);
}
