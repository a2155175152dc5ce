#pragma once

#include "Commands/QuillstemCommandServerError.h"

#include <QString>

#include <expected>

#include <sys/types.h>

// The socket file the command server listens on, and the listening descriptor bound to it. It
// is made without ever taking a path that holds anything but a stale socket, and removed only
// while the file at the path is still the one made here. Closing the descriptor is its owner's.
class QuillstemListeningSocket
{
public:
    // Makes the folder (user-only) and the socket, and listens. A live server at the path is
    // alreadyRunning and left alone; a stale socket file is replaced; anything else at the path
    // is left alone and refused. Copies starting at once over the same path take turns on a lock
    // file beside it, so exactly one of them listens. A failure leaves no socket file of its own.
    static std::expected<QuillstemListeningSocket, QuillstemCommandServerError> listen(
            const QString &socketPath, int backlog);

    // The system's largest queue of connections not yet accepted: a burst of clients waits
    // there rather than being turned away.
    static int systemBacklog();

    int descriptor() const { return m_descriptor; }

    // Removes the file at the path if it is still this one: another copy may have taken the path
    // over meanwhile. A copy holding the lock is starting over this path and replaces the file as
    // stale; waiting for it here could hold up quitting, so the file is then left to it.
    void removeFile() const;
    // Whether the file at the path is still the one listen() bound: a clean-up may delete it.
    bool isFileInPlace() const;

private:
    QuillstemListeningSocket(QString socketPath, int descriptor, dev_t device, ino_t inode);

    QString m_socketPath;
    int m_descriptor = -1;
    // Which file listen() bound, so that removeFile() removes that file and no other.
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
