#include "QuillstemCommandServer.h"

#include "Commands/QuillstemCommandRequestMetadata.h"
#include "Commands/QuillstemSocket.h"
#include "Platform/PrivateFiles.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// An accepted connection; closed when its last owner (the reading worker, the queued hand-off,
// the handler's task or the writing thread) lets go of it, whichever path the request took.
struct QuillstemCommandServer::Connection
{
    explicit Connection(int descriptor)
        : descriptor(descriptor)
    { }
    ~Connection()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const int descriptor;
};

namespace {

using FileStatus = struct stat;

QString systemMessage(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// Accept failures that say nothing about the listener itself: try again.
bool isTransientAcceptError(int error)
{
    return error == EINTR || error == ECONNABORTED || error == EPROTO;
}

// Running out of descriptors or memory passes; pausing keeps the loop from spinning meanwhile.
bool isExhaustionAcceptError(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// True when the cancel descriptor became readable within the wait.
bool waitForCancel(int cancelDescriptor, int milliseconds)
{
    pollfd descriptor{cancelDescriptor, POLLIN, 0};
    return ::poll(&descriptor, 1, milliseconds) > 0;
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
{ }

QuillstemCommandServer::QuillstemCommandServer(QString socketPath, Handler handler, QObject *parent)
    : QuillstemCommandServer(std::move(socketPath), std::move(handler), Options{}, parent)
{ }

QuillstemCommandServer::~QuillstemCommandServer()
{
    // The worker refers to this object, so it cannot outlive it; stopping is the only way to end
    // it. Responses in the pool own their connections and are written before the pool goes.
    stop();
    m_responses.waitForDone();
}

bool QuillstemCommandServer::isListening() const
{
    QMutexLocker locker(&m_mutex);
    return m_listener >= 0;
}

std::expected<void, QuillstemCommandServerError> QuillstemCommandServer::start()
{
    if (isListening())
        return std::unexpected(QuillstemCommandServerError::alreadyRunning(m_socketPath));

    const QString folder = QFileInfo(m_socketPath).absolutePath();
    if (auto created = PrivateFiles::ensureFolder(folder); !created)
        return std::unexpected(
                QuillstemCommandServerError::fileSystem(folder, created.error().description()));

    const QByteArray nativePath = QFile::encodeName(m_socketPath);
    FileStatus existing{};
    if (::lstat(nativePath.constData(), &existing) == 0) {
        // Only a socket that nobody answers is ours to replace. The path can come from the
        // environment, and a typo there must never cost the user a file.
        if (!S_ISSOCK(existing.st_mode))
            return std::unexpected(QuillstemCommandServerError::notASocket(m_socketPath));
        if (QuillstemSocket::isSocketAcceptingConnections(m_socketPath))
            return std::unexpected(QuillstemCommandServerError::alreadyRunning(m_socketPath));
        if (::unlink(nativePath.constData()) != 0 && errno != ENOENT) {
            const int error = errno;
            return std::unexpected(QuillstemCommandServerError::fileSystem(
                    m_socketPath,
                    u"Quillstem could not remove the stale socket at %1: %2"_s.arg(
                            m_socketPath, systemMessage(error))));
        }
    }

    int cancelPipe[2] = {-1, -1};
    if (::pipe2(cancelPipe, O_CLOEXEC) != 0)
        return std::unexpected(QuillstemCommandServerError::socket(
                QuillstemSocketError::systemCall(u"creation"_s, errno)));
    const auto closeCancelPipe = [&cancelPipe] {
        ::close(cancelPipe[0]);
        ::close(cancelPipe[1]);
    };

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) {
        const int error = errno;
        closeCancelPipe();
        return std::unexpected(QuillstemCommandServerError::socket(
                QuillstemSocketError::systemCall(u"creation"_s, error)));
    }

    // From here a failure closes the socket and removes only a file that this start bound.
    bool bound = false;
    const auto fail = [&](const QuillstemSocketError &error) {
        ::close(listener);
        closeCancelPipe();
        if (bound)
            ::unlink(nativePath.constData());
        return std::unexpected(QuillstemCommandServerError::socket(error));
    };

    const auto address = QuillstemSocket::makeSocketAddress(m_socketPath);
    if (!address)
        return fail(address.error());
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address->address), address->length)
        != 0)
        return fail(QuillstemSocketError::systemCall(u"bind"_s, errno));
    bound = true;
    if (::chmod(nativePath.constData(), S_IRUSR | S_IWUSR) != 0)
        return fail(QuillstemSocketError::systemCall(u"permissions"_s, errno));
    if (::listen(listener, listenBacklog) != 0)
        return fail(QuillstemSocketError::systemCall(u"listen"_s, errno));

    FileStatus created{};
    const bool identified = ::lstat(nativePath.constData(), &created) == 0;

    std::thread worker(
            [this, listener, cancel = cancelPipe[0]] { acceptConnections(listener, cancel); });
    QMutexLocker locker(&m_mutex);
    m_listener = listener;
    m_ownsSocketPath = true;
    m_socketDevice = identified ? created.st_dev : 0;
    m_socketInode = identified ? created.st_ino : 0;
    m_cancelPipe[0] = cancelPipe[0];
    m_cancelPipe[1] = cancelPipe[1];
    m_worker = std::move(worker);
    return {};
}

void QuillstemCommandServer::stop()
{
    int listener;
    bool ownsSocketPath;
    int cancelPipe[2];
    dev_t device;
    ino_t inode;
    std::thread worker;
    {
        QMutexLocker locker(&m_mutex);
        listener = std::exchange(m_listener, -1);
        ownsSocketPath = std::exchange(m_ownsSocketPath, false);
        cancelPipe[0] = std::exchange(m_cancelPipe[0], -1);
        cancelPipe[1] = std::exchange(m_cancelPipe[1], -1);
        device = m_socketDevice;
        inode = m_socketInode;
        worker = std::move(m_worker);
    }

    if (listener >= 0) {
        // Wake the worker wherever it waits (accepting, or reading a connection that has not
        // delivered its line), then close the listener once nothing can use its number.
        if (cancelPipe[1] >= 0) {
            const char wake = 0;
            while (::write(cancelPipe[1], &wake, 1) < 0 && errno == EINTR) { }
        }
        ::shutdown(listener, SHUT_RDWR);
    }
    if (worker.joinable())
        worker.join();
    if (listener >= 0)
        ::close(listener);
    for (const int descriptor : cancelPipe) {
        if (descriptor >= 0)
            ::close(descriptor);
    }

    if (ownsSocketPath) {
        // Remove our file only: another instance may have taken the path over meanwhile.
        const QByteArray nativePath = QFile::encodeName(m_socketPath);
        FileStatus current{};
        if (::lstat(nativePath.constData(), &current) == 0 && S_ISSOCK(current.st_mode)
            && current.st_dev == device && current.st_ino == inode) {
            ::unlink(nativePath.constData());
        }
    }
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

void QuillstemCommandServer::acceptConnections(int listener, int cancelDescriptor)
{
    for (;;) {
        // Sleep until a connection waits or stop() wakes us. The listener does not block, so a
        // connection that went away between the two calls cannot hang the accept.
        pollfd descriptors[2] = {{listener, POLLIN, 0}, {cancelDescriptor, POLLIN, 0}};
        if (::poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (descriptors[1].revents != 0 || (descriptors[0].revents & POLLNVAL) != 0)
            return;

        const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK)
                continue;
            if (isTransientAcceptError(error))
                continue;
            if (isExhaustionAcceptError(error)) {
                if (waitForCancel(cancelDescriptor, 100))
                    return;
                continue;
            }
            return; // the listener is gone: stop() has shut it down
        }
        handleConnection(std::make_shared<Connection>(accepted), cancelDescriptor);
    }
}

void QuillstemCommandServer::handleConnection(std::shared_ptr<Connection> connection,
                                              int cancelDescriptor)
{
    // The peer check comes before reading: a foreign peer's bytes are never looked at.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const uid_t expectedUser = m_options.effectiveUser ? m_options.effectiveUser() : ::geteuid();
    if (::getsockopt(connection->descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials || credentials.uid != expectedUser) {
        sendResponse(unauthorizedPeerResponse(), std::move(connection));
        return;
    }

    QuillstemSocket::ReadLimits limits;
    limits.deadline = std::chrono::steady_clock::now() + m_options.receiveTimeout;
    limits.cancelDescriptor = cancelDescriptor;
    const auto message = QuillstemSocket::readMessage(
            connection->descriptor, maximumMessageSize, true, limits);
    if (!message) {
        const QuillstemSocketError &error = message.error();
        if (error.kind == QuillstemSocketError::Kind::systemCall && error.errorNumber == ECANCELED)
            return; // stopping: the connection closes unanswered
        sendResponse(QuillstemCommandRequestMetadata::failureResponse({}, error.description()),
                     std::move(connection));
        return;
    }
    // The peer closed without a line, or its first byte ended the line: nothing to answer.
    if (message->isEmpty())
        return;

    auto request = QuillstemCommandRequest::decode(*message);
    if (!request) {
        sendResponse(
                QuillstemCommandRequestMetadata::failureResponse(
                        *message, QuillstemCommandRequest::decodingFailureMessage(request.error())),
                std::move(connection));
        return;
    }

    // The server cannot be destroyed while this thread runs (its destructor joins it), and Qt
    // drops the call, and with it the connection, if the server is gone before the call runs.
    QMetaObject::invokeMethod(
            this,
            [this, request = std::move(*request), connection = std::move(connection)]() mutable {
                auto task = answerRequest(
                        m_handler, std::move(request), std::move(connection), QPointer(this));
                Q_UNUSED(task) // runs on by itself; the connection travels with it
            },
            Qt::QueuedConnection);
}

QCoro::Task<> QuillstemCommandServer::answerRequest(Handler handler,
                                                    QuillstemCommandRequest request,
                                                    std::shared_ptr<Connection> connection,
                                                    QPointer<QuillstemCommandServer> server)
{
    QuillstemCommandResponse response = co_await handler(std::move(request));
    if (!server)
        co_return; // the connection closes without a reply as the task ends
    server->sendResponse(std::move(response), std::move(connection));
}

void QuillstemCommandServer::sendResponse(QuillstemCommandResponse response,
                                          std::shared_ptr<Connection> connection)
{
    m_responses.start([response = std::move(response), connection = std::move(connection)] {
        // Sent as it is encoded: a long log's first bytes leave before its last are made. A
        // peer that went away is no concern of ours; the connection closes either way.
        const auto send = [&connection](const QByteArray &piece) {
            return QuillstemSocket::sendAll(piece, connection->descriptor).has_value();
        };
        if (response.encode(send))
            (void)send(QByteArrayLiteral("\n"));
        // Otherwise nothing was written; the connection closes.
    });
}
