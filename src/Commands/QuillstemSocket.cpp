/*
 * Implements the socket primitives: a Unix address with a fixed path limit, a probe for a live
 * listener, a send of a whole buffer and the read of one message. readMessage loops one receive at
 * a time and hands each chunk to appendReceived, which enforces the size limit and finds the line
 * feed. A bounded read receives without blocking and, when nothing is waiting, parks in
 * waitForInput. waitForInput polls the connection beside an optional cancel descriptor and stops
 * at the deadline.
 */
#include "QuillstemSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace QuillstemSocket {

namespace {

// These checks fail the build unless the fixed length covers exactly the header before the path
// field plus 104 bytes, and the platform's path field has room for those 104.
static_assert(offsetof(sockaddr_un, sun_path) + pathFieldSize == addressLength);
static_assert(sizeof(sockaddr_un::sun_path) >= pathFieldSize);

// Waits until the descriptor has something to read. nullopt when it has; otherwise the error
// number the read fails with (a deadline passed, a cancellation, a failed poll).
std::optional<int> waitForInput(int descriptor, const ReadLimits &limits)
{
    for (;;) {
        int timeout = -1;
        if (limits.deadline) {
            // A deadline that has passed still lets through bytes that are already waiting.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                    *limits.deadline - std::chrono::steady_clock::now());
            // The remaining time is rounded up, so the wait does not wake just short of the
            // deadline: 1.2 ms left becomes 2 ms. It is capped at 60 s, so a distant deadline is
            // reached over several polls, and floored at 0, so a passed deadline only checks what
            // is waiting.
            timeout = static_cast<int>(std::clamp<qint64>(left.count(), 0, 60'000));
        }
        pollfd descriptors[2] = {{descriptor, POLLIN, 0}, {limits.cancelDescriptor, POLLIN, 0}};
        // Without a cancel descriptor only the connection is polled.
        const nfds_t count = limits.cancelDescriptor >= 0 ? 2 : 1;
        const int ready = ::poll(descriptors, count, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Cancellation is checked first, so it wins when data and the cancel signal arrive
        // together.
        if (count == 2 && descriptors[1].revents != 0)
            return ECANCELED;
        // An error or hang-up is reported by the receive itself.
        if (descriptors[0].revents != 0)
            return std::nullopt;
        // A poll that ended by timeout but short of the deadline, because of the 60 s cap, goes
        // round again.
        if (limits.deadline && std::chrono::steady_clock::now() >= *limits.deadline)
            return ETIMEDOUT;
    }
}

} // namespace

std::expected<SocketAddress, QuillstemSocketError> makeSocketAddress(const QString &path)
{
    const QByteArray bytes = path.toUtf8();
    // The path is measured in UTF-8 bytes with its terminating zero: 103 bytes pass, 104 are
    // pathTooLong.
    if (bytes.size() + 1 > pathFieldSize)
        return std::unexpected(QuillstemSocketError::pathTooLong(path));
    SocketAddress result;
    // Zeroing first leaves only zeros after the path within the fixed length handed to bind and
    // connect.
    std::memset(&result.address, 0, sizeof result.address);
    result.address.sun_family = AF_UNIX;
    std::memcpy(result.address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    result.length = addressLength;
    return result;
}

bool isSocketAcceptingConnections(const QString &path)
{
    // Without blocking: a live server whose backlog is full would otherwise hold the caller
    // until it accepts, and a full backlog already says that someone listens.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return false;
    const auto address = makeSocketAddress(path);
    bool accepting = false;
    if (address) {
        int result;
        do {
            result = ::connect(descriptor,
                               reinterpret_cast<const sockaddr *>(&address->address),
                               address->length);
        } while (result < 0 && errno == EINTR);
        // On a Unix stream socket a nonblocking connect fails with EAGAIN when the listener's
        // queue is full, which still proves someone listens; any other failure counts as nobody
        // accepting.
        accepting = result == 0 || errno == EAGAIN;
    }
    ::close(descriptor);
    return accepting;
}

std::expected<void, QuillstemSocketError> sendAll(const QByteArray &message, int descriptor)
{
    qsizetype written = 0;
    while (written < message.size()) {
        // MSG_NOSIGNAL makes a vanished peer fail the send instead of raising a broken-pipe
        // signal.
        const ssize_t result = ::send(descriptor,
                                      message.constData() + written,
                                      static_cast<size_t>(message.size() - written),
                                      MSG_NOSIGNAL);
        if (result > 0) {
            written += result;
            continue;
        }
        const int error = errno;
        // A send that wrote zero bytes falls through to the error, so the loop cannot spin on it.
        if (result < 0 && error == EINTR)
            continue;
        return std::unexpected(QuillstemSocketError::systemCall(QStringLiteral("write"), error));
    }
    return {};
}

std::expected<QByteArray, QuillstemSocketError> readMessage(int descriptor,
                                                            qsizetype maximumSize,
                                                            bool stopAtNewline)
{
    // No deadline and no cancel descriptor make the read unbounded: every receive blocks.
    return readMessage(descriptor, maximumSize, stopAtNewline, ReadLimits{});
}

std::expected<QByteArray, QuillstemSocketError> readMessage(int descriptor,
                                                            qsizetype maximumSize,
                                                            bool stopAtNewline,
                                                            const ReadLimits &limits)
{
    // Being bounded decides both the nonblocking receive and whether a would-block error waits in
    // waitForInput rather than failing the read.
    const bool bounded = limits.deadline.has_value() || limits.cancelDescriptor >= 0;
    QByteArray buffer(receiveBufferSize, '\0');
    QByteArray message;
    for (;;) {
        // A bounded read takes what is already there first and waits only when nothing is.
        const ssize_t received = ::recv(descriptor,
                                        buffer.data(),
                                        static_cast<size_t>(buffer.size()),
                                        bounded ? MSG_DONTWAIT : 0);
        if (received < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (bounded && (error == EAGAIN || error == EWOULDBLOCK)) {
                if (const auto failure = waitForInput(descriptor, limits))
                    return std::unexpected(
                            QuillstemSocketError::systemCall(QStringLiteral("read"), *failure));
                continue;
            }
            return std::unexpected(QuillstemSocketError::systemCall(QStringLiteral("read"), error));
        }
        // The end of the stream returns whatever has been gathered, even empty, and even with no
        // line feed when stopAtNewline is set.
        if (received == 0)
            return message;
        const auto progress = appendReceived(
                message, QByteArrayView(buffer.constData(), received), maximumSize, stopAtNewline);
        if (!progress)
            return std::unexpected(progress.error());
        if (progress->complete)
            return message;
    }
}

std::expected<MessageProgress, QuillstemSocketError> appendReceived(QByteArray &message,
                                                                    QByteArrayView received,
                                                                    qsizetype maximumSize,
                                                                    bool stopAtNewline)
{
    // Only the new bytes are searched; earlier ones were already checked and held no line feed.
    const qsizetype searchFrom = message.size();
    // Refused before the bytes are taken in, and grown no further than the limit: a peer that
    // sends too much costs at most the limit in memory, never twice it.
    if (received.size() > maximumSize - message.size())
        return std::unexpected(QuillstemSocketError::requestTooLarge());
    const qsizetype needed = message.size() + received.size();
    if (needed > message.capacity())
        message.reserve(std::min(maximumSize, std::max(needed, message.capacity() * 2)));
    message.append(received);
    MessageProgress progress;
    if (stopAtNewline) {
        const qsizetype newline = message.indexOf('\n', searchFrom);
        if (newline >= 0) {
            progress.complete = true;
            // For "ab\ncd" the line feed sits at 2, so bytesAfterMessage is 5 - 2 - 1 = 2 and the
            // message is cut to "ab"; the two trailing bytes leave the message.
            progress.bytesAfterMessage = message.size() - newline - 1;
            message.truncate(newline);
        }
    }
    return progress;
}

} // namespace QuillstemSocket
