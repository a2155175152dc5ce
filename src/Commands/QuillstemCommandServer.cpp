#include "QuillstemCommandServer.h"

#include "Commands/QuillstemCommandConnection.h"
#include "Commands/QuillstemCommandRequestMetadata.h"
#include "Commands/QuillstemSocketError.h"

#include <QFuture>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// From this many listed entries on, an answer is encoded on a worker thread.
constexpr qsizetype entriesEncodedOnAWorker = 200;

// A failure answered before the request is read: nothing to echo, so two fresh identifiers.
QuillstemCommandResponse unreadRequestFailure(QString code, QString message)
{
    const auto fresh = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    return QuillstemCommandResponse::failure(
            fresh.id, fresh.invocationID, {.code = std::move(code), .message = std::move(message)});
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
    , m_handler(std::move(handler))
    , m_options(std::move(options))
    , m_processUser(::geteuid())
    , m_connections({m_options.maximumConnections, m_options.maximumBufferedBytes},
                    [this] { expireDeadlines(); })
    , m_watcher([this](quint64 serial) { ready(serial); })
    , m_acceptor(std::move(socketPath), [this](int descriptor) { admit(descriptor); })
{ }

QuillstemCommandServer::QuillstemCommandServer(QString socketPath, Handler handler, QObject *parent)
    : QuillstemCommandServer(std::move(socketPath), std::move(handler), Options{}, parent)
{ }

QuillstemCommandServer::~QuillstemCommandServer()
{
    stop();
    m_connections.closeAll();
}

std::expected<void, QuillstemCommandServerError> QuillstemCommandServer::start()
{
    return m_acceptor.start();
}

std::expected<void, QuillstemCommandServerError> QuillstemCommandServer::listenAgainWhenOrphaned()
{
    if (!m_acceptor.isOrphaned())
        return {};
    m_acceptor.stop();
    return m_acceptor.start();
}

void QuillstemCommandServer::stop()
{
    if (!m_acceptor.isListening())
        return;
    m_acceptor.stop();
    // Requests not yet delivered are not waited for; those with the handler are answered.
    for (const quint64 serial : m_connections.inPhase(Connection::Phase::receiving))
        m_connections.close(serial);
}

QuillstemCommandResponse QuillstemCommandServer::unauthorizedPeerResponse()
{
    return unreadRequestFailure(
            u"unauthorized_peer"_s,
            u"Quillstem only accepts commands from the signed-in macOS user."_s);
}

QuillstemCommandResponse QuillstemCommandServer::crowdedResponse()
{
    return unreadRequestFailure(u"busy"_s,
                                u"Quillstem is serving too many command connections at once. Try "
                                u"again in a moment."_s);
}

void QuillstemCommandServer::admit(int descriptor)
{
    // Refused at once, rather than left in the queue where the client would wait unseen; but a
    // client that has something to say goes before one that has had its answer or fell quiet.
    if (!m_connections.admitsMore())
        closeFinishedConnections();
    while (!m_connections.admitsMore()) {
        const std::optional<quint64> givingWay = m_connections.givingWay();
        if (!givingWay) {
            Connection refused(descriptor, 0);
            refused.sayAndEnd(crowdedLine(), maximumMessageSize);
            return;
        }
        letGo(*givingWay);
    }
    beginConnection(descriptor);
}

void QuillstemCommandServer::letGo(quint64 serial)
{
    Connection *connection = m_connections.find(serial);
    // An answered client has all it asked for, and one that stopped taking its answer wants no
    // more of it; one still delivering its request is told why it gets no answer.
    if (connection->phase() == Connection::Phase::receiving)
        connection->sayAndEnd(crowdedLine(), maximumMessageSize);
    m_connections.close(serial);
}

QByteArray QuillstemCommandServer::crowdedLine()
{
    const auto encoded = crowdedResponse().encode();
    return encoded ? *encoded + '\n' : QByteArray();
}

void QuillstemCommandServer::closeFinishedConnections()
{
    // Clients that read their answer close at once, but within one pass of the accept loop the
    // same clients can come back many times before their ends are seen: look now rather than
    // count them against the bound.
    for (const quint64 serial : m_connections.inPhase(Connection::Phase::lingering))
        linger(serial);
}

void QuillstemCommandServer::beginConnection(int descriptor)
{
    const quint64 serial = m_connections.add(descriptor);

    // The peer check comes before reading: a foreign peer's bytes are never looked at.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const uid_t expectedUser = m_options.effectiveUser ? m_options.effectiveUser() : m_processUser;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials || credentials.uid != expectedUser) {
        answer(serial, unauthorizedPeerResponse());
        return;
    }
    m_connections.find(serial)->deadline
            = std::chrono::steady_clock::now() + m_options.receiveTimeout;
    readRequest(serial);
}

void QuillstemCommandServer::readRequest(quint64 serial)
{
    Connection *connection = m_connections.find(serial);
    if (!connection)
        return;
    switch (connection->receive(maximumMessageSize)) {
    case Connection::ReceiveStatus::waiting:
        watch(*connection, QuillstemConnectionWatcher::Readiness::readable);
        return;
    case Connection::ReceiveStatus::complete:
        dispatch(serial, connection->takeMessage());
        return;
    case Connection::ReceiveStatus::closedEmpty:
        m_connections.close(serial);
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
    Connection *connection = m_connections.find(serial);
    connection->setPhase(Connection::Phase::handling);
    connection->deadline.reset();
    // While the handler works only the client's leaving is looked for, so that what is done for
    // it stops with it. Unwatched, the client's leaving is learnt only when its answer is
    // written: the answer still goes out, so a refused watch costs no more than that.
    (void)connection->watch(m_watcher, QuillstemConnectionWatcher::Readiness::hangUp);
    const std::stop_token callerLeft = connection->callerStopToken();
    // A handler that does not wait answers before this returns; the connection may be gone then.
    auto task = answerRequest(m_handler, std::move(*request), serial, callerLeft, QPointer(this));
    Q_UNUSED(task) // runs on by itself
}

QCoro::Task<> QuillstemCommandServer::answerRequest(Handler handler,
                                                    QuillstemCommandRequest request,
                                                    quint64 serial,
                                                    std::stop_token callerLeft,
                                                    QPointer<QuillstemCommandServer> server)
{
    auto handling = handler(std::move(request), callerLeft);
    QuillstemCommandResponse response = co_await std::move(handling);
    if (!server || callerLeft.stop_requested())
        co_return; // the connection was closed, alone or with the server: nobody to answer
    if (response.listedEntryCount() < entriesEncodedOnAWorker) {
        server->answer(serial, response);
        co_return;
    }
    // Thousands of configurations or simulators take longer to encode than a frame lasts: the
    // loop goes on meanwhile.
    QFuture<std::optional<Pieces>> encoding = QtFuture::makeReadyFuture().then(
            QtFuture::Launch::Async,
            [response = std::move(response)]() mutable -> std::optional<Pieces> {
                // Taken in here, so that its thousands of entries are freed on this thread too.
                const QuillstemCommandResponse listed = std::move(response);
                auto pieces = listed.encodedPieces();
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
    Connection *connection = m_connections.find(serial);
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
    Connection *connection = m_connections.find(serial);
    if (!connection)
        return;
    switch (connection->send()) {
    case Connection::SendStatus::waiting:
    case Connection::SendStatus::yielded:
        watch(*connection, QuillstemConnectionWatcher::Readiness::writable);
        return;
    case Connection::SendStatus::failed:
        m_connections.close(serial);
        return;
    case Connection::SendStatus::sent:
        linger(serial);
        return;
    }
}

void QuillstemCommandServer::linger(quint64 serial)
{
    Connection *connection = m_connections.find(serial);
    if (!connection)
        return;
    // Whatever the peer sent past its request is read away before closing, so that the close
    // does not reset a connection whose answer the peer has still to read. A peer that has only
    // just been answered has yet to see the end of our stream, let alone end its own: what it
    // sends is read once it arrives, rather than looked for now.
    if (connection->phase() == Connection::Phase::lingering || connection->peerHasEnded()) {
        switch (connection->drain(maximumMessageSize)) {
        case Connection::DrainStatus::finished:
        case Connection::DrainStatus::overBudget:
            m_connections.close(serial);
            return;
        case Connection::DrainStatus::waiting:
            break;
        }
    }
    if (connection->phase() != Connection::Phase::lingering) {
        connection->setPhase(Connection::Phase::lingering);
        connection->shutdownWriting();
        if (!connection->deadline)
            connection->deadline = std::chrono::steady_clock::now() + m_options.sendTimeout;
    }
    watch(*connection, QuillstemConnectionWatcher::Readiness::readable);
}

void QuillstemCommandServer::watch(Connection &connection,
                                   QuillstemConnectionWatcher::Readiness readiness)
{
    if (!connection.watch(m_watcher, readiness)) {
        // Nothing would ever look at it again: let it go now rather than at its deadline.
        m_connections.close(connection.serial());
        return;
    }
    m_connections.armDeadlineTimer(connection);
}

void QuillstemCommandServer::ready(quint64 serial)
{
    Connection *connection = m_connections.find(serial);
    if (!connection)
        return; // closed meanwhile
    switch (connection->phase()) {
    case Connection::Phase::receiving:
        readRequest(serial);
        return;
    case Connection::Phase::handling:
        // The client has gone: closing stops its handler's work.
        if (connection->peerHasGone())
            m_connections.close(serial);
        else
            (void)connection->watch(m_watcher, QuillstemConnectionWatcher::Readiness::hangUp);
        return;
    case Connection::Phase::sending:
        writeAnswer(serial);
        return;
    case Connection::Phase::lingering:
        linger(serial);
        return;
    }
}

void QuillstemCommandServer::expireDeadlines()
{
    const std::vector<quint64> expired = m_connections.expired(Connection::Clock::now());
    const QPointer<QuillstemCommandServer> alive(this); // a handler may run in here
    for (const quint64 serial : expired) {
        if (!alive)
            return;
        const Connection *connection = m_connections.find(serial);
        if (!connection)
            continue;
        if (connection->phase() != Connection::Phase::receiving) {
            m_connections.close(
                    serial); // the peer did not take its answer in time; its buffer goes with it
            continue;
        }
        // Bytes that arrived in time count, even when the timer is served before them.
        readRequest(serial);
        if (!alive)
            return;
        connection = m_connections.find(serial);
        if (connection && connection->phase() == Connection::Phase::receiving)
            answer(serial,
                   invalidRequestResponse(
                           {},
                           QuillstemSocketError::systemCall(u"read"_s, ETIMEDOUT).description()));
    }
    // The next deadline of those still waiting; connections served just now armed their own.
    m_connections.armDeadlineTimers();
}
