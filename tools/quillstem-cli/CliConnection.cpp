#include "CliConnection.h"

#include "Commands/QuillstemSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

class Descriptor
{
public:
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor)
    { }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// A blocking connect waits while the listener's queue is full, and a blocking send while the
// server reads nothing; both give up with EAGAIN once the socket's send timeout has passed.
void limitSending(int descriptor, Clock::time_point deadline)
{
    const auto left
            = std::max(std::chrono::microseconds(1),
                       std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now()));
    timeval timeout{};
    timeout.tv_sec = time_t(left.count() / 1'000'000);
    timeout.tv_usec = suseconds_t(left.count() % 1'000'000);
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool ranOut(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == ETIMEDOUT;
}

bool closedByPeer(int error)
{
    return error == EPIPE || error == ECONNRESET;
}

// Reads the answer line, handing each piece to `take` as it arrives (a large answer need not
// be held whole), until its line feed or the end of the stream; what follows the line feed is
// not part of it. Each receive waits no later than the deadline; more bytes than the longest
// answer Quillstem gives are refused, counting those of the last receive.
std::expected<void, QuillstemSocketError> receiveLine(
        int descriptor, Clock::time_point deadline, const std::function<void(QByteArrayView)> &take)
{
    QByteArray buffer(4 * QuillstemSocket::receiveBufferSize, Qt::Uninitialized);
    qsizetype total = 0;
    for (;;) {
        // A receive waits at most until the deadline; past it, bytes already there still come.
        using std::chrono::microseconds;
        const microseconds left = std::max(
                microseconds(1), std::chrono::ceil<microseconds>(deadline - Clock::now()));
        const auto whole = std::chrono::floor<std::chrono::seconds>(left);
        const timeval wait{time_t(whole.count()), suseconds_t((left - whole).count())};
        ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const ssize_t received = ::recv(descriptor, buffer.data(), size_t(buffer.size()), 0);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(QuillstemSocketError::systemCall(QStringLiteral("read"), errno));
        }
        if (received == 0)
            return {};
        if (received > CliConnection::maximumAnswerSize - total)
            return std::unexpected(QuillstemSocketError::requestTooLarge());
        total += received;
        const QByteArrayView piece(buffer.constData(), received);
        const qsizetype newline = piece.indexOf('\n');
        take(newline < 0 ? piece : piece.first(newline));
        if (newline >= 0)
            return {};
    }
}

QString seconds(std::chrono::milliseconds limit)
{
    return QString::number((limit.count() + 999) / 1000);
}

} // namespace

CliConnection::CliConnection(QString socketPath, uid_t expectedUser)
    : m_socketPath(std::move(socketPath))
    , m_expectedUser(expectedUser)
{ }

std::expected<QByteArray, CliConnection::Error> CliConnection::send(const QByteArray &requestLine,
                                                                    std::chrono::milliseconds limit,
                                                                    const Receiver &receiver) const
{
    using Kind = Error::Kind;
    const auto deadline = Clock::now() + limit;
    const auto timedOut = [&] {
        return std::unexpected(Error{
                Kind::timedOut,
                QStringLiteral("Quillstem did not answer on %1 within %2 s; it may be stopped or "
                               "hanging. Try again, or give it longer with --timeout SECONDS.")
                        .arg(m_socketPath, seconds(limit))});
    };
    const auto address = QuillstemSocket::makeSocketAddress(m_socketPath);
    if (!address)
        return std::unexpected(Error{Kind::unreachable, address.error().description()});
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return std::unexpected(Error{Kind::unreachable, QString::fromLocal8Bit(strerror(errno))});
    limitSending(socket.get(), deadline);
    int connected = -1;
    do {
        connected = ::connect(socket.get(),
                              reinterpret_cast<const sockaddr *>(&address->address),
                              address->length);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        if (ranOut(errno))
            return timedOut();
        return std::unexpected(
                Error{Kind::unreachable,
                      QStringLiteral("Nothing answers at %1 (%2).")
                              .arg(m_socketPath, QString::fromLocal8Bit(strerror(errno)))});
    }

    // The request carries environment values; whoever listens must be the user's own server,
    // as the server admits only its own user's clients.
    ucred peer{};
    socklen_t peerLength = sizeof peer;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0)
        return std::unexpected(
                Error{Kind::stranger,
                      QStringLiteral("Could not tell which user serves %1 (%2); "
                                     "nothing was sent.")
                              .arg(m_socketPath, QString::fromLocal8Bit(strerror(errno)))});
    if (peer.uid != m_expectedUser)
        return std::unexpected(
                Error{Kind::stranger,
                      QStringLiteral("The server at %1 runs as another user (uid %2, not %3); "
                                     "nothing was sent to it. Check QUILLSTEM_SOCKET_PATH.")
                              .arg(m_socketPath)
                              .arg(peer.uid)
                              .arg(m_expectedUser)});

    limitSending(socket.get(), deadline);
    const auto sent = QuillstemSocket::sendAll(requestLine, socket.get());
    if (!sent) {
        if (ranOut(sent.error().errorNumber))
            return timedOut();
        // A server that turns the connection away (too many at once) answers and closes before
        // reading the request: its answer is still there to read, and it is the one to tell.
        if (!closedByPeer(sent.error().errorNumber))
            return std::unexpected(Error{Kind::broken, sent.error().description()});
    }
    QByteArray answer;
    qsizetype answerSize = 0;
    const auto received = receiveLine(socket.get(), deadline, [&](QByteArrayView piece) {
        answerSize += piece.size();
        if (receiver)
            receiver(piece);
        else
            answer.append(piece);
    });
    if (!sent && (!received || answerSize == 0))
        return std::unexpected(Error{Kind::broken, sent.error().description()});
    if (!received) {
        if (received.error().kind == QuillstemSocketError::Kind::requestTooLarge)
            return std::unexpected(
                    Error{Kind::unreadable,
                          QStringLiteral("the answer is longer than %1 MB, longer than any "
                                         "answer Quillstem gives; it was not read.")
                                  .arg(maximumAnswerSize / 1'000'000)});
        if (ranOut(received.error().errorNumber))
            return timedOut();
        return std::unexpected(Error{Kind::broken, received.error().description()});
    }
    if (answerSize == 0)
        return std::unexpected(Error{Kind::broken,
                                     QStringLiteral("Quillstem closed the command connection "
                                                    "without a response.")});
    return answer;
}
