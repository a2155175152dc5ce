#include "QuillstemSocketLock.h"

#include "Platform/LockFile.h"
#include "Platform/SystemLog.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// 0, or the error number.
int lock(int descriptor, int operation)
{
    int result;
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

} // namespace

QString QuillstemSocketLock::lockPath(const QString &socketPath)
{
    return socketPath + u".lock"_s;
}

std::expected<QuillstemSocketLock, QuillstemCommandServerError> QuillstemSocketLock::acquire(
        const QString &socketPath, const LockFile::Waiting &waiting)
{
    const QString path = lockPath(socketPath);
    const auto failure = [&path](const QString &why) {
        return std::unexpected(QuillstemCommandServerError::fileSystem(
                path, u"Quillstem could not lock %1: %2"_s.arg(path, why)));
    };
    const auto descriptor = LockFile::open(path);
    if (!descriptor)
        return failure(descriptor.error());
    const auto locked = LockFile::retry(
            [descriptor = *descriptor] { return lock(descriptor, LOCK_EX | LOCK_NB); },
            waiting,
            [&path] {
                SystemLog::write(
                        u"Quillstem is waiting for the lock on %1, which another process holds."_s
                                .arg(path));
            });
    if (!locked) {
        ::close(*descriptor);
        switch (locked.error()) {
        case ETIMEDOUT:
            return failure(u"another process has held it for more than %1 s."_s.arg(
                    std::chrono::ceil<std::chrono::seconds>(waiting.bound).count()));
        case ECANCELED:
            return failure(u"Quillstem was asked to quit while it waited."_s);
        default:
            return failure(QString::fromLocal8Bit(std::strerror(locked.error())));
        }
    }
    return QuillstemSocketLock(*descriptor);
}

std::optional<QuillstemSocketLock> QuillstemSocketLock::tryAcquire(const QString &socketPath)
{
    const auto descriptor = LockFile::open(lockPath(socketPath));
    if (!descriptor)
        return std::nullopt;
    if (lock(*descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(*descriptor);
        return std::nullopt;
    }
    return QuillstemSocketLock(*descriptor);
}

QuillstemSocketLock::QuillstemSocketLock(QuillstemSocketLock &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{ }

QuillstemSocketLock &QuillstemSocketLock::operator=(QuillstemSocketLock &&other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

QuillstemSocketLock::~QuillstemSocketLock()
{
    // Closing the only descriptor of the open file releases its lock.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}
