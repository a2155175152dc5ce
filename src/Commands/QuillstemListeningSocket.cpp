#include "QuillstemListeningSocket.h"

#include "Commands/QuillstemSocket.h"
#include "Commands/QuillstemSocketLock.h"
#include "Platform/LockFile.h"
#include "Platform/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using FileStatus = struct stat;

QString systemMessage(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace

QuillstemListeningSocket::QuillstemListeningSocket(QString socketPath,
                                                   int descriptor,
                                                   dev_t device,
                                                   ino_t inode)
    : m_socketPath(std::move(socketPath))
    , m_descriptor(descriptor)
    , m_device(device)
    , m_inode(inode)
{ }

std::expected<QuillstemListeningSocket, QuillstemCommandServerError>
QuillstemListeningSocket::listen(const QString &socketPath, int backlog)
{
    const QString folder = QFileInfo(socketPath).absolutePath();
    if (auto created = PrivateFiles::ensureFolder(folder); !created)
        return std::unexpected(
                QuillstemCommandServerError::fileSystem(folder, created.error().description()));
    // A path the address cannot hold is refused before anything is made beside it.
    const auto address = QuillstemSocket::makeSocketAddress(socketPath);
    if (!address)
        return std::unexpected(QuillstemCommandServerError::socket(address.error()));

    // Another user's lock beside the socket would keep every start waiting in vain: named at once.
    const QString lockPath = QuillstemSocketLock::lockPath(socketPath);
    FileStatus lockFile{};
    if (::lstat(QFile::encodeName(lockPath).constData(), &lockFile) == 0
        && S_ISREG(lockFile.st_mode))
        if (const auto stranger = LockFile::strangerHolding(lockFile))
            return std::unexpected(QuillstemCommandServerError::fileSystem(
                    lockPath,
                    u"Quillstem could not lock %1: a process of another user (pid %2, user id %3) "
                    "holds it, which only this user's Quillstem may hold. Once that process ends "
                    "(its user or an administrator can end it with 'kill %2'), start Quillstem "
                    "again."_s.arg(lockPath)
                            .arg(stranger->pid)
                            .arg(stranger->user)));

    // Held until the new socket listens: the probe, the removal of a stale socket and the bind
    // are one step for every copy starting over this path.
    const auto lock = QuillstemSocketLock::acquire(socketPath);
    if (!lock)
        return std::unexpected(lock.error());

    const QByteArray nativePath = QFile::encodeName(socketPath);
    FileStatus existing{};
    if (::lstat(nativePath.constData(), &existing) == 0) {
        // Only a socket that nobody answers is ours to replace. The path can come from the
        // environment, and a typo there must never cost the user a file.
        if (!S_ISSOCK(existing.st_mode))
            return std::unexpected(QuillstemCommandServerError::notASocket(socketPath));
        if (QuillstemSocket::isSocketAcceptingConnections(socketPath))
            return std::unexpected(QuillstemCommandServerError::alreadyRunning(socketPath));
        if (::unlink(nativePath.constData()) != 0 && errno != ENOENT) {
            const int error = errno;
            return std::unexpected(QuillstemCommandServerError::fileSystem(
                    socketPath,
                    u"Quillstem could not remove the stale socket at %1: %2"_s.arg(
                            socketPath, systemMessage(error))));
        }
    }

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return std::unexpected(QuillstemCommandServerError::socket(
                QuillstemSocketError::systemCall(u"creation"_s, errno)));

    // From here a failure closes the socket and removes only a file that this start bound.
    bool bound = false;
    const auto fail = [&](const QuillstemSocketError &error) {
        ::close(listener);
        if (bound)
            ::unlink(nativePath.constData());
        return std::unexpected(QuillstemCommandServerError::socket(error));
    };

    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address->address), address->length)
        != 0)
        return fail(QuillstemSocketError::systemCall(u"bind"_s, errno));
    bound = true;
    if (::chmod(nativePath.constData(), S_IRUSR | S_IWUSR) != 0)
        return fail(QuillstemSocketError::systemCall(u"permissions"_s, errno));
    if (::listen(listener, backlog) != 0)
        return fail(QuillstemSocketError::systemCall(u"listen"_s, errno));

    FileStatus created{};
    const bool identified = ::lstat(nativePath.constData(), &created) == 0;
    return QuillstemListeningSocket(
            socketPath, listener, identified ? created.st_dev : 0, identified ? created.st_ino : 0);
}

void QuillstemListeningSocket::removeFile() const
{
    if (const auto lock = QuillstemSocketLock::tryAcquire(m_socketPath)) {
        const QByteArray nativePath = QFile::encodeName(m_socketPath);
        FileStatus current{};
        if (::lstat(nativePath.constData(), &current) == 0 && S_ISSOCK(current.st_mode)
            && current.st_dev == m_device && current.st_ino == m_inode) {
            ::unlink(nativePath.constData());
        }
    }
}

bool QuillstemListeningSocket::isFileInPlace() const
{
    FileStatus current{};
    return ::lstat(QFile::encodeName(m_socketPath).constData(), &current) == 0
            && S_ISSOCK(current.st_mode) && current.st_dev == m_device && current.st_ino == m_inode;
}

int QuillstemListeningSocket::systemBacklog()
{
    // The kernel's own file: nobody can put a pipe in its place, and 32 bytes are all we read.
    QFile setting(u"/proc/sys/net/core/somaxconn"_s);
    if (setting.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int value = QByteArray(setting.read(32)).trimmed().toInt(&ok);
        if (ok && value > 0)
            return value;
    }
    return SOMAXCONN;
}
