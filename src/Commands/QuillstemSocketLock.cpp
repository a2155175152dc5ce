#include "QuillstemSocketLock.h"

#include "Platform/LockFile.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool lock(int descriptor, int operation)
{
    int result;
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

QString QuillstemSocketLock::lockPath(const QString &socketPath)
{
    return socketPath + u".lock"_s;
}

std::expected<QuillstemSocketLock, QuillstemCommandServerError> QuillstemSocketLock::acquire(
        const QString &socketPath)
{
    const QString path = lockPath(socketPath);
    const auto failure = [&path](int error) {
        return std::unexpected(QuillstemCommandServerError::fileSystem(
                path,
                u"Quillstem could not lock %1: %2"_s.arg(
                        path, QString::fromLocal8Bit(std::strerror(error)))));
    };
    const auto descriptor = LockFile::open(path);
    if (!descriptor)
        return failure(descriptor.error());
    if (!lock(*descriptor, LOCK_EX)) {
        const int error = errno;
        ::close(*descriptor);
        return failure(error);
    }
    return QuillstemSocketLock(*descriptor);
}

std::optional<QuillstemSocketLock> QuillstemSocketLock::tryAcquire(const QString &socketPath)
{
    const auto descriptor = LockFile::open(lockPath(socketPath));
    if (!descriptor)
        return std::nullopt;
    if (!lock(*descriptor, LOCK_EX | LOCK_NB)) {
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
