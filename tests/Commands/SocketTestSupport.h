#pragma once

#include "Commands/QuillstemSocket.h"

#include <QFile>
#include <QString>

#include <sys/socket.h>
#include <unistd.h>

// Socket files as other processes leave them, for tests of what the server finds at its path.
namespace SocketTestSupport {

// A socket file whose server has gone: bound and listened once, then closed.
inline bool makeStaleSocket(const QString &path)
{
    const auto address = QuillstemSocket::makeSocketAddress(path);
    if (!address)
        return false;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made = descriptor >= 0
            && ::bind(descriptor,
                      reinterpret_cast<const sockaddr *>(&address->address),
                      address->length)
                    == 0
            && ::listen(descriptor, 1) == 0;
    if (descriptor >= 0)
        ::close(descriptor);
    return made;
}

// A path of exactly the given number of UTF-8 bytes inside the folder (padded with 'x').
inline QString pathOfLength(const QString &folder, qsizetype bytes)
{
    QString path = folder + QStringLiteral("/s");
    while (path.toUtf8().size() < bytes)
        path.append(QLatin1Char('x'));
    return path;
}

} // namespace SocketTestSupport
