#include "QuillstemSocketLock.h"

#include "Platform/LockFile.h"
#include "Platform/OwnFiles.h"
#include "Platform/SystemLog.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include <sys/file.h>
#include <sys/stat.h>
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

// Moves aside what stands at the path when it is the user's own and plainly no lock file: a
// folder, a pipe or a socket, a link to nothing. Another user's file or a link to a file may be
// meant as they are, and stay.
bool movedAsidePlainlyNoLock(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat entry = {};
    if (::lstat(native.constData(), &entry) != 0 || entry.st_uid != ::geteuid())
        return false;
    struct stat target = {};
    const bool plainlyNoLock = S_ISDIR(entry.st_mode) || S_ISFIFO(entry.st_mode)
            || S_ISSOCK(entry.st_mode)
            || (S_ISLNK(entry.st_mode) && ::stat(native.constData(), &target) != 0);
    if (!plainlyNoLock)
        return false;
    const auto moved = OwnFiles::moveAside(path, QDateTime::currentDateTimeUtc());
    if (!moved)
        return false;
    SystemLog::write(u"Quillstem moved %1 aside to %2: it was no lock file, and Quillstem needs "
                     "that name for its own."_s.arg(path, *moved));
    return true;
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
    auto descriptor = LockFile::open(path);
    if (!descriptor && movedAsidePlainlyNoLock(path))
        descriptor = LockFile::open(path);
    // Only a file that is not the user's is the user's to remove; the system's reasons (a
    // folder that may not be written, no descriptor left) are mended elsewhere.
    if (!descriptor && descriptor.error() == LockFile::notOwnFileReason())
        return failure(descriptor.error() + u" Remove %1, then start Quillstem again."_s.arg(path));
    if (!descriptor)
        return failure(descriptor.error() + u'.');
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
