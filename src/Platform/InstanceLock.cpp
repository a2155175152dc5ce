#include "InstanceLock.h"

#include "Platform/PrivateFiles.h"
#include "Platform/SystemLog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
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

// What the holder keeps in the file: the socket it serves, when it serves one.
QByteArray servedSocketLine(const QString &socketPath)
{
    return socketPath.isEmpty() ? QByteArray()
                                : socketPrefix.toByteArray() + QFile::encodeName(socketPath) + '\n';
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
    const QString path = filePath(cleaned);
    const auto file = LockFile::open(path);
    InstanceLock lock(path, folderDescriptor, file ? *file : -1);

    if (lock.m_file >= 0) {
        const auto started = LockFile::retry(
                [descriptor = lock.m_file] { return lockByte(descriptor, startUpByte, F_WRLCK); },
                waiting,
                [&cleaned] {
                    SystemLog::write(u"Quillstem is waiting for another Quillstem to finish "
                                     "starting on %1."_s.arg(cleaned));
                });
        // A start-up that outlasts the bound is one that hangs: look all the same.
        if (!started && started.error() == ECANCELED)
            return std::unexpected(u"Quillstem was asked to quit while it waited for another "
                                   "Quillstem to start on %1."_s.arg(cleaned));
    }

    const int error = lockFolder(folderDescriptor);
    if (error != 0 && error != EWOULDBLOCK)
        return std::unexpected(
                u"Quillstem could not lock %1: %2. Without that lock a second Quillstem could "
                "overwrite this one's configurations and history, so Quillstem does not start. "
                "Keep the folder on a disk that supports file locks (XDG_DATA_HOME moves it)."_s
                        .arg(cleaned, systemMessage(error)));
    lock.m_ours = error == 0;
    // A copy of before the folder's lock holds only the file's first byte.
    if (lock.m_ours && lock.m_file >= 0) {
        const int held = lockByte(lock.m_file, holderByte, F_WRLCK);
        if (held == EAGAIN || held == EACCES) {
            (void)::flock(folderDescriptor, LOCK_UN);
            lock.m_ours = false;
        }
    }
    // A copy that finds the folder taken holds nothing that would keep another one waiting.
    if (!lock.m_ours)
        lock.endStartUp();
    return lock;
}

InstanceLock::InstanceLock(InstanceLock &&other) noexcept
    : m_path(std::move(other.m_path))
    , m_folder(std::exchange(other.m_folder, -1))
    , m_file(std::exchange(other.m_file, -1))
    , m_ours(other.m_ours)
    , m_servedSocket(std::move(other.m_servedSocket))
{ }

InstanceLock &InstanceLock::operator=(InstanceLock &&other) noexcept
{
    if (this != &other) {
        if (m_file >= 0)
            ::close(m_file);
        if (m_folder >= 0)
            ::close(m_folder);
        m_path = std::move(other.m_path);
        m_folder = std::exchange(other.m_folder, -1);
        m_file = std::exchange(other.m_file, -1);
        m_ours = other.m_ours;
        m_servedSocket = std::move(other.m_servedSocket);
    }
    return *this;
}

InstanceLock::~InstanceLock()
{
    // Closing the only descriptor of an open file description releases its locks.
    if (m_file >= 0)
        ::close(m_file);
    if (m_folder >= 0)
        ::close(m_folder);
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
    if (m_file >= 0)
        (void)replaceAll(m_file, servedSocketLine(socketPath));
}

std::optional<QString> InstanceLock::servedSocket() const
{
    if (m_file < 0)
        return std::nullopt;
    const QByteArray text = readAll(m_file);
    const qsizetype end = text.indexOf('\n');
    if (end < 0 || !text.startsWith(socketPrefix) || end == socketPrefix.size())
        return std::nullopt;
    return QFile::decodeName(text.mid(socketPrefix.size(), end - socketPrefix.size()));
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
    (void)replaceAll(m_file, servedSocketLine(m_servedSocket));
    return true;
}

bool InstanceLock::renewFile()
{
    if (!m_ours || (m_file >= 0 && sameFile(m_file, m_path)))
        return false;
    // Whatever stands there now, a link or another user's file, is not written through.
    const auto file = LockFile::open(m_path);
    if (!file)
        return false;
    if (m_file >= 0)
        ::close(m_file);
    m_file = *file;
    (void)lockByte(m_file, holderByte, F_WRLCK);
    if (!m_servedSocket.isEmpty())
        recordServedSocket(m_servedSocket);
    return true;
}
