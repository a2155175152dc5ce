#pragma once

#include "Commands/QuillstemCommandServerError.h"

#include <QString>

#include <expected>
#include <optional>

// An advisory lock on a user-only file beside the socket ("<socket>.lock"), held while a server
// looks at the socket path and changes it. Without it two copies starting over the same stale
// socket could both remove it and bind, and one of them would serve a file nobody can reach.
// The lock file stays in place: removing it would let a late starter lock a file no longer
// there. Released on destruction.
class QuillstemSocketLock
{
public:
    // Waits until the lock is ours; other holders keep it only for the few calls of a start.
    [[nodiscard]] static std::expected<QuillstemSocketLock, QuillstemCommandServerError> acquire(
            const QString &socketPath);
    // The lock when no one holds it now; nullopt otherwise or when the file cannot be opened.
    static std::optional<QuillstemSocketLock> tryAcquire(const QString &socketPath);

    static QString lockPath(const QString &socketPath);

    QuillstemSocketLock(QuillstemSocketLock &&other) noexcept;
    QuillstemSocketLock &operator=(QuillstemSocketLock &&other) noexcept;
    QuillstemSocketLock(const QuillstemSocketLock &) = delete;
    QuillstemSocketLock &operator=(const QuillstemSocketLock &) = delete;
    ~QuillstemSocketLock();

private:
    explicit QuillstemSocketLock(int descriptor)
        : m_descriptor(descriptor)
    { }

    int m_descriptor = -1;
};
