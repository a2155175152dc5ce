#pragma once

#include "Commands/QuillstemSocketError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <expected>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>

// The primitives the command server and the doctor are built on: free functions over POSIX
// calls that keep no state, close no descriptor they were given, and may run on any thread.
namespace QuillstemSocket {

// On the Mac the address holds a 104-byte path field; we keep that limit on Linux too (whose
// field is larger) so that a path works, or fails, the same everywhere: up to 103 UTF-8 bytes
// plus the terminating zero. The length passed to bind and connect is always 106.
inline constexpr qsizetype pathFieldSize = 104;
inline constexpr socklen_t addressLength = 106;

struct SocketAddress
{
    sockaddr_un address;
    socklen_t length = addressLength;
};

[[nodiscard]] std::expected<SocketAddress, QuillstemSocketError> makeSocketAddress(
        const QString &path);

// True only when a stream connection to the path can be made right now, or when a listener is
// there whose queue of waiting connections is full; writes nothing and never waits.
bool isSocketAcceptingConnections(const QString &path);

// Writes every byte, retrying interrupted sends; a peer that has gone away is an error
// ("write"), never a broken-pipe signal.
[[nodiscard]] std::expected<void, QuillstemSocketError> sendAll(const QByteArray &message,
                                                                int descriptor);

// Reads one message: everything up to the end of the stream or, with stopAtNewline, the bytes
// before the first line feed. More than maximumSize bytes received, counting any that follow a
// line feed in the same receive, is requestTooLarge. No time limit.
[[nodiscard]] std::expected<QByteArray, QuillstemSocketError> readMessage(int descriptor,
                                                                          qsizetype maximumSize,
                                                                          bool stopAtNewline);

// What one receive added to a message being read.
struct MessageProgress
{
    bool complete = false;
    // Bytes of that receive past the line feed that ended the message; they are not part of it.
    qsizetype bytesAfterMessage = 0;
};

// Adds one receive's bytes to a message being read, with the size rule of readMessage: the
// limit counts every byte received, those after a line feed in the same receive included. A
// completed message is cut at its line feed. The end of the stream is the caller's to notice.
[[nodiscard]] std::expected<MessageProgress, QuillstemSocketError> appendReceived(
        QByteArray &message, QByteArrayView received, qsizetype maximumSize, bool stopAtNewline);

// The size of one receive.
inline constexpr qsizetype receiveBufferSize = 16384;

// Bounds on one blocking read: past the deadline the read fails as "read" with
// ETIMEDOUT; when cancelDescriptor becomes readable it fails as "read" with ECANCELED.
struct ReadLimits
{
    std::optional<std::chrono::steady_clock::time_point> deadline;
    int cancelDescriptor = -1;
};

[[nodiscard]] std::expected<QByteArray, QuillstemSocketError> readMessage(int descriptor,
                                                                          qsizetype maximumSize,
                                                                          bool stopAtNewline,
                                                                          const ReadLimits &limits);

} // namespace QuillstemSocket
