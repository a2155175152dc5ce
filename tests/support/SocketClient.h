#pragma once

#include "Commands/QuillstemSocket.h"
#include "support/TestBounds.h"

#include <QString>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace SocketClient {

// A blocking stream connection to the command socket at the path, or -1. Its reads and writes
// give up after 30 seconds (more in the slower builds), so that a client thread never waits
// longer than the test does.
inline int connectTo(const QString &path)
{
    const auto address = QuillstemSocket::makeSocketAddress(path);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!address || descriptor < 0) {
        if (descriptor >= 0)
            ::close(descriptor);
        return -1;
    }
    const timeval limit{30 * QuillstemTest::boundScale(), 0};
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

} // namespace SocketClient
