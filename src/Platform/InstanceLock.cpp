#include "InstanceLock.h"

#include "Platform/HeldFolder.h"
#include "Platform/OwnFiles.h"
#include "Platform/PrivateFiles.h"
#include "Platform/ProcessTable.h"
#include "Platform/SystemLog.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Byte ranges of the file, each locked on its own. Locks of an open file description: they are
// taken and released by this object alone, also against another object of the same process. The
// first byte is held by the holder, as earlier versions held it instead of the folder, so that
// neither runs beside the other.
constexpr off_t holderByte = 0;
constexpr off_t startUpByte = 1;

constexpr QByteArrayView socketPrefix = "socket=";
constexpr QByteArrayView pidPrefix = "pid=";
constexpr QByteArrayView startedPrefix = "started=";
constexpr QByteArrayView unservedPrefix = "unserved=";
constexpr QByteArrayView quittingLine = "quitting";
constexpr QByteArrayView reopenLine = "reopen";

// The file holds a path and a few requests; whatever is beyond this is not ours.
constexpr size_t readLimit = 64 * 1024;

// 0, or the error number.
int lockByte(int descriptor, off_t byte, short type)
{
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    int result;
    do {
        result = ::fcntl(descriptor, F_OFD_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// 0, or the error number.
int lockFolder(int descriptor)
{
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// The errors of a file system that cannot lock a folder as a whole, when a byte range of a file
// opened for writing still locks: NFS answers ENOLCK or EBADF, others EOPNOTSUPP.
bool folderCannotBeLocked(int error)
{
    return error == ENOLCK || error == EBADF || error == EOPNOTSUPP;
}

// Why a process of another user keeps this user's Quillstem from `what`, and how to end that.
QString strangersLock(const QString &folder,
                      const QString &what,
                      const LockFile::Stranger &stranger)
{
    return u"Quillstem cannot start on %1: a process of another user (pid %2, user id %3) holds "
           "%4, which only this user's Quillstem may hold. The folder is private now; once that "
           "process ends (its user or an administrator can end it with 'kill %2'), start "
           "Quillstem again."_s.arg(folder)
                   .arg(stranger.pid)
                   .arg(stranger.user)
                   .arg(what);
}

// The other user's process that holds `byte` of the open file, when there is one.
std::optional<LockFile::Stranger> strangerOnByte(int descriptor, off_t byte)
{
    struct stat file = {};
    if (::fstat(descriptor, &file) != 0)
        return std::nullopt;
    return LockFile::strangerHolding(file, byte);
}

// Whether the holder the file names has ended. Its locks are then held by nothing but a child it
// was starting: forked and not yet running its program, such a child shares the open files the
// locks are on until it does, a moment later.
//
// A holder that has exited has ended whether or not its parent has reaped it yet (a null signal
// still reaches it until then), and a process that has its number now but not its start is
// another one. Only where /proc says nothing of the number is the null signal asked.
bool holderHasEnded(const std::optional<InstanceLock::Holder> &holder)
{
    if (!holder || holder->pid <= 0)
        return false;
    if (const std::optional<ProcessTable::Status> now = ProcessTable::status(holder->pid))
        return now->hasExited || (holder->startTicks && *holder->startTicks != now->startTicks);
    return ::kill(pid_t(holder->pid), 0) != 0 && errno == ESRCH;
}

// A start that cannot be read is not told: the holder is then known by its number alone, as one
// of an earlier version is.
std::optional<qint64> toldStart(QByteArrayView text)
{
    bool ok = false;
    const qint64 ticks = text.toLongLong(&ok);
    return ok && ticks >= 0 ? std::optional(ticks) : std::nullopt;
}

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray readAll(int descriptor)
{
    QByteArray text(qsizetype(readLimit), Qt::Uninitialized);
    const ssize_t read = ::pread(descriptor, text.data(), readLimit, 0);
    text.truncate(read > 0 ? qsizetype(read) : 0);
    return text;
}

bool replaceAll(int descriptor, const QByteArray &text)
{
    return ::ftruncate(descriptor, 0) == 0
            && ::pwrite(descriptor, text.constData(), size_t(text.size()), 0) == text.size();
}

// What the holder keeps in the file: the socket it serves first (where earlier versions look for
// it), its process and when that started, why it serves none when it does not, and that it quits
// once it does. Earlier versions pass over the start's line.
QByteArray holderLines(const QString &socketPath, const QString &unserved, bool quitting)
{
    QByteArray lines;
    if (!socketPath.isEmpty())
        lines += socketPrefix.toByteArray() + QFile::encodeName(socketPath) + '\n';
    const qint64 own = ::getpid();
    lines += pidPrefix.toByteArray() + QByteArray::number(own) + '\n';
    if (const std::optional<ProcessTable::Status> status = ProcessTable::status(own))
        lines += startedPrefix.toByteArray() + QByteArray::number(status->startTicks) + '\n';
    if (!unserved.isEmpty())
        lines += unservedPrefix.toByteArray() + unserved.toUtf8() + '\n';
    if (quitting)
        lines += quittingLine.toByteArray() + '\n';
    return lines;
}

// The file at `path` (as the user knows it) opened, or why it cannot be. Without it the holder
// holds no first byte, and where a folder's lock is local to one machine (NFS) a copy on another
// machine would run beside it. So what stands there and is not a regular file of this user (a
// folder, a pipe, a link, another user's file) is moved aside, never opened or followed: the
// folder is this user's and private.
std::expected<int, QString> openMovingAside(const QString &path)
{
    auto file = LockFile::open(HeldFolder::reach(path));
    if (file || file.error() != LockFile::notOwnFileReason())
        return file;
    const auto moved = OwnFiles::moveAside(path, QDateTime::currentDateTimeUtc());
    if (!moved)
        return std::unexpected(u"what stands there is not a regular file of this user, and "
                               "moving it aside failed (%1)"_s.arg(moved.error()));
    SystemLog::write(u"Quillstem moved %1 aside to %2: it was no lock file of this user, and "
                     "Quillstem needs that name for its own."_s.arg(path, *moved));
    return LockFile::open(HeldFolder::reach(path));
}

// Why a copy that would hold the folder does not start without its file.
QString withoutTheFile(const QString &path, QString reason)
{
    if (reason.endsWith(u'.'))
        reason.chop(1);
    return u"Quillstem could not lock %1: %2. Without that lock a Quillstem on another machine "
           "that shares the folder could overwrite this one's configurations and history, so "
           "Quillstem does not start. Make the folder writable for this user, then start "
           "Quillstem again."_s.arg(path, reason);
}

bool sameFile(int descriptor, const QString &path)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(descriptor, &open) == 0
            && ::lstat(QFile::encodeName(path).constData(), &named) == 0
            && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

InstanceLock::InstanceLock(QString path, int folderDescriptor, int fileDescriptor)
    : m_path(std::move(path))
    , m_folder(folderDescriptor)
    , m_file(fileDescriptor)
{ }

QString InstanceLock::filePath(const QString &folder)
{
    return QDir(folder).filePath(u"instance.lock"_s);
}

std::expected<InstanceLock, QString> InstanceLock::claim(const QString &folder,
                                                         const LockFile::Waiting &waiting)
{
    return claim(folder, waiting, lockFolder);
}

std::expected<InstanceLock, QString> InstanceLock::claim(const QString &folder,
                                                         const LockFile::Waiting &waiting,
                                                         FolderLocking folderLocking)
{
    if (auto created = PrivateFiles::ensureFolder(folder); !created)
        return std::unexpected(created.error().description());
    const QString cleaned = QDir::cleanPath(QDir(folder).absolutePath());
    const int folderDescriptor
            = ::open(QFile::encodeName(cleaned).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0)
        return std::unexpected(
                u"Quillstem could not open %1: %2"_s.arg(cleaned, systemMessage(errno)));
    // The lock keeps out only copies of the same user; another user's folder holds another
    // user's files.
    struct stat status = {};
    if (::fstat(folderDescriptor, &status) != 0 || status.st_uid != ::geteuid()) {
        ::close(folderDescriptor);
        return std::unexpected(
                u"Quillstem cannot use %1: it is not a folder of this user. Start Quillstem as "
                "the user whose folder it is, or set XDG_DATA_HOME to a folder of your own."_s.arg(
                        cleaned));
    }
    // Made by an earlier version, restored or copied: whoever can open the folder can lock it.
    if ((status.st_mode & 077) != 0 && ::fchmod(folderDescriptor, 0700) != 0) {
        const int error = errno;
        ::close(folderDescriptor);
        return std::unexpected(
                u"Quillstem could not make %1 private: %2"_s.arg(cleaned, systemMessage(error)));
    }
    const QString path = filePath(cleaned);
    const auto file = openMovingAside(path);
    InstanceLock lock(path, folderDescriptor, file ? *file : -1);

    if (lock.m_file >= 0) {
        std::optional<LockFile::Stranger> startUpStranger;
        const auto started = LockFile::retry(
                [descriptor = lock.m_file, &startUpStranger, tries = 0]() mutable {
                    const int error = lockByte(descriptor, startUpByte, F_WRLCK);
                    // Another user's lock is not a start-up that ends: it is named at once. Looked
                    // for now and then, not at every try: the look can read many files.
                    if ((error == EAGAIN || error == EACCES) && tries++ % 25 == 0)
                        startUpStranger = strangerOnByte(descriptor, startUpByte);
                    return startUpStranger ? ECONNREFUSED : error;
                },
                waiting,
                [&cleaned] {
                    SystemLog::write(u"Quillstem is waiting for another Quillstem to finish "
                                     "starting on %1."_s.arg(cleaned));
                });
        if (startUpStranger)
            return std::unexpected(
                    strangersLock(cleaned, u"a lock on its file %1"_s.arg(path), *startUpStranger));
        // A start-up that outlasts the bound is one that hangs: look all the same.
        if (!started && started.error() == ECANCELED)
            return std::unexpected(u"Quillstem was asked to quit while it waited for another "
                                   "Quillstem to start on %1."_s.arg(cleaned));
    }

    int error = folderLocking(folderDescriptor);
    // Started right after the holder crashed or was killed, a copy waits for what the holder left
    // to let go, rather than defer to a holder that is gone and leave the user with no Quillstem.
    const bool holderEnded = error == EWOULDBLOCK && holderHasEnded(lock.holder());
    if (holderEnded) {
        const auto taken = LockFile::retry(
                [folderLocking, folderDescriptor] { return folderLocking(folderDescriptor); },
                waiting,
                [&cleaned] {
                    SystemLog::write(u"Quillstem is waiting for the processes of a Quillstem that "
                                     "has ended to let go of %1."_s.arg(cleaned));
                });
        if (taken)
            error = 0;
    }
    lock.m_folderLocked = error == 0;
    // Every holder, on every file system, holds the file's first byte.
    if ((error == 0 || folderCannotBeLocked(error)) && !file) {
        if (lock.m_folderLocked)
            (void)::flock(folderDescriptor, LOCK_UN);
        lock.m_folderLocked = false;
        return std::unexpected(withoutTheFile(path, file.error()));
    }
    // The file's first byte alone keeps out a second copy, as it did before the folder's lock;
    // every copy on such a file system falls back alike, as none can lock the folder either.
    if (folderCannotBeLocked(error))
        error = 0;
    if (error == EWOULDBLOCK) {
        if (const auto stranger = LockFile::strangerHolding(status))
            return std::unexpected(strangersLock(cleaned, u"its lock"_s, *stranger));
    }
    if (error != 0 && error != EWOULDBLOCK)
        return std::unexpected(
                u"Quillstem could not lock %1: %2. Without that lock a second Quillstem could "
                "overwrite this one's configurations and history, so Quillstem does not start. "
                "Keep the folder on a disk that supports file locks (XDG_DATA_HOME moves it)."_s
                        .arg(cleaned, systemMessage(error)));
    lock.m_ours = error == 0;
    // A copy of before the folder's lock holds only the file's first byte.
    if (lock.m_ours && lock.m_file >= 0) {
        int held = lockByte(lock.m_file, holderByte, F_WRLCK);
        // What the ended holder left may let go of the folder a moment before the file.
        if ((held == EAGAIN || held == EACCES) && holderEnded) {
            const auto taken = LockFile::retry(
                    [file = lock.m_file] { return lockByte(file, holderByte, F_WRLCK); }, waiting);
            if (taken)
                held = 0;
        }
        if (held == EAGAIN || held == EACCES) {
            const auto stranger = strangerOnByte(lock.m_file, holderByte);
            if (lock.m_folderLocked)
                (void)::flock(folderDescriptor, LOCK_UN);
            lock.m_folderLocked = false;
            lock.m_ours = false;
            if (stranger)
                return std::unexpected(
                        strangersLock(cleaned, u"a lock on its file %1"_s.arg(path), *stranger));
        } else if (held != 0) {
            // Where a folder's lock is local to one machine (NFS locks a folder on the client
            // alone), only this byte keeps out a copy on another machine: no holder goes without.
            lock.m_ours = false;
            return std::unexpected(
                    u"Quillstem could not lock %1: %2. Without that lock a second Quillstem "
                    "could overwrite this one's configurations and history, so Quillstem does "
                    "not start. Keep the folder on a disk that supports file locks "
                    "(XDG_DATA_HOME moves it)."_s.arg(cleaned, systemMessage(held)));
        }
    }
    // A copy that finds the folder taken holds nothing that would keep another one waiting.
    if (!lock.m_ours)
        lock.endStartUp();
    else {
        HeldFolder::hold(cleaned, lock.m_folder);
        if (lock.m_file >= 0)
            (void)replaceAll(lock.m_file, holderLines({}, {}, false));
    }
    lock.m_folderPath = cleaned;
    return lock;
}

InstanceLock::InstanceLock(InstanceLock &&other) noexcept
    : m_path(std::move(other.m_path))
    , m_folderPath(std::move(other.m_folderPath))
    , m_folder(std::exchange(other.m_folder, -1))
    , m_folderLocked(other.m_folderLocked)
    , m_file(std::exchange(other.m_file, -1))
    , m_ours(std::exchange(other.m_ours, false))
    , m_servedSocket(std::move(other.m_servedSocket))
    , m_unserved(std::move(other.m_unserved))
    , m_quitting(other.m_quitting)
{ }

InstanceLock &InstanceLock::operator=(InstanceLock &&other) noexcept
{
    if (this != &other) {
        if (m_ours)
            HeldFolder::release();
        if (m_file >= 0)
            ::close(m_file);
        if (m_folder >= 0)
            ::close(m_folder);
        m_path = std::move(other.m_path);
        m_folderPath = std::move(other.m_folderPath);
        m_folder = std::exchange(other.m_folder, -1);
        m_folderLocked = other.m_folderLocked;
        m_file = std::exchange(other.m_file, -1);
        m_ours = std::exchange(other.m_ours, false);
        m_servedSocket = std::move(other.m_servedSocket);
        m_unserved = std::move(other.m_unserved);
        m_quitting = other.m_quitting;
    }
    return *this;
}

InstanceLock::~InstanceLock()
{
    if (m_ours)
        HeldFolder::release();
    // Closing the only descriptor of an open file description releases its locks.
    if (m_file >= 0)
        ::close(m_file);
    if (m_folder >= 0)
        ::close(m_folder);
}

bool InstanceLock::isAtItsPath() const
{
    struct stat held = {};
    struct stat named = {};
    return m_folder >= 0 && ::fstat(m_folder, &held) == 0 && held.st_nlink > 0
            && ::stat(QFile::encodeName(m_folderPath).constData(), &named) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

QString InstanceLock::heldFolderNow() const
{
    return m_folder >= 0 ? QFileInfo(u"/proc/self/fd/%1"_s.arg(m_folder)).symLinkTarget()
                         : QString();
}

void InstanceLock::endStartUp()
{
    if (m_file >= 0)
        (void)lockByte(m_file, startUpByte, F_UNLCK);
}

void InstanceLock::recordServedSocket(const QString &socketPath)
{
    // A line feed in the path would end it early; such a path is not told.
    if (!m_ours || socketPath.contains(u'\n'))
        return;
    m_servedSocket = socketPath;
    m_unserved.clear();
    if (m_file >= 0)
        (void)replaceAll(m_file, holderLines(m_servedSocket, m_unserved, m_quitting));
}

void InstanceLock::recordUnserved(const QString &reason)
{
    if (!m_ours)
        return;
    m_servedSocket.clear();
    // One line, whatever the reason holds.
    m_unserved = reason.isEmpty() ? u"the reason is unknown."_s : reason;
    m_unserved.replace(u'\n', u' ');
    if (m_file >= 0)
        (void)replaceAll(m_file, holderLines(m_servedSocket, m_unserved, m_quitting));
}

void InstanceLock::recordQuitting()
{
    if (!m_ours || m_quitting)
        return;
    m_quitting = true;
    if (m_file >= 0)
        (void)replaceAll(m_file, holderLines(m_servedSocket, m_unserved, m_quitting));
}

std::optional<InstanceLock::Holder> InstanceLock::holder() const
{
    if (m_file < 0)
        return std::nullopt;
    Holder told;
    for (const QByteArray &line : readAll(m_file).split('\n')) {
        if (line.startsWith(socketPrefix) && line.size() > socketPrefix.size())
            told.socket = QFile::decodeName(line.sliced(socketPrefix.size()));
        else if (line.startsWith(pidPrefix))
            told.pid = line.sliced(pidPrefix.size()).toLongLong();
        else if (line.startsWith(startedPrefix))
            told.startTicks = toldStart(line.sliced(startedPrefix.size()));
        else if (line.startsWith(unservedPrefix))
            told.unserved = QString::fromUtf8(line.sliced(unservedPrefix.size()));
        else if (line == quittingLine)
            told.quitting = true;
    }
    if (told.pid <= 0 && !told.socket)
        return std::nullopt;
    return told;
}

std::optional<QString> InstanceLock::servedSocket() const
{
    const std::optional<Holder> told = holder();
    return told ? told->socket : std::nullopt;
}

bool InstanceLock::requestReopen() const
{
    if (m_file < 0 || m_ours)
        return false;
    struct stat status = {};
    if (::fstat(m_file, &status) != 0 || size_t(status.st_size) >= readLimit)
        return false;
    const QByteArray request = reopenLine.toByteArray() + '\n';
    return ::pwrite(m_file, request.constData(), size_t(request.size()), status.st_size)
            == request.size();
}

bool InstanceLock::takeReopenRequest()
{
    if (m_file < 0 || !m_ours)
        return false;
    const QList<QByteArray> lines = readAll(m_file).split('\n');
    if (!lines.contains(reopenLine.toByteArray()))
        return false;
    (void)replaceAll(m_file, holderLines(m_servedSocket, m_unserved, m_quitting));
    return true;
}

bool InstanceLock::renewFile()
{
    // A folder no longer at its path is another copy's to take: its file is not this one's.
    if (!m_ours || !isAtItsPath() || (m_file >= 0 && sameFile(m_file, HeldFolder::reach(m_path))))
        return false;
    // Whatever stands there now, a link or another user's file, is moved aside, not written
    // through.
    const auto file = openMovingAside(m_path);
    if (!file)
        return false;
    if (m_file >= 0)
        ::close(m_file);
    m_file = *file;
    (void)lockByte(m_file, holderByte, F_WRLCK);
    (void)replaceAll(m_file, holderLines(m_servedSocket, m_unserved, m_quitting));
    return true;
}
