#pragma once

#include "Commands/QuillstemCommandServerError.h"
#include "Platform/LockFile.h"

#include <QString>

#include <chrono>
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
    // Waits until the lock is ours; other holders keep it only for the few calls of a start, so
    // one that keeps it longer is waited for only within the bound, and a termination ends the
    // wait. The file must be a regular file of this user: anyone else could hold it for ever.
    [[nodiscard]] static std::expected<QuillstemSocketLock, QuillstemCommandServerError> acquire(
            const QString &socketPath,
            const LockFile::Waiting &waiting = LockFile::Waiting::standard(defaultBound));
    static constexpr std::chrono::milliseconds defaultBound{10'000};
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
