#include "LockFile.h"

#include "Platform/TerminationRequest.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace LockFile {

namespace {

// Short enough that a termination is seen at once, long enough to cost nothing while waiting.
constexpr std::chrono::milliseconds pause{20};

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isOwnRegularFile(const struct stat &status)
{
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

const QString notOwnFile = u"it is not a regular file of this user."_s;

// Where the system lists a lock: "1: POSIX  ADVISORY  READ 4242 fe:00:1234 0 0", the same in a
// process's "lock:" lines of an open file. A waiter's line ("1: -> ...") holds nothing.
struct ListedLock
{
    pid_t pid = 0;
    bool onByte = false;
};

std::optional<ListedLock> listedLock(const QByteArray &line,
                                     const QByteArray &identity,
                                     std::optional<off_t> byte)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 8 || fields.at(1) == "->" || fields.at(5) != identity)
        return std::nullopt;
    bool isNumber = false;
    const pid_t pid = fields.at(4).toInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    bool onByte = true;
    if (byte) {
        const qlonglong start = fields.at(6).toLongLong();
        const bool toTheEnd = fields.at(7) == "EOF";
        onByte = start <= *byte && (toTheEnd || fields.at(7).toLongLong() >= *byte);
    }
    return ListedLock{pid, onByte};
}

std::optional<uid_t> ownerOf(pid_t pid)
{
    struct stat process = {};
    if (pid <= 0
        || ::stat(QByteArray("/proc/" + QByteArray::number(pid)).constData(), &process) != 0)
        return std::nullopt;
    return process.st_uid;
}

// The process of another user with an open file that holds such a lock.
std::optional<Stranger> openFileHolding(const QByteArray &identity, std::optional<off_t> byte)
{
    const QStringList processes = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : processes) {
        bool isNumber = false;
        const pid_t pid = name.toInt(&isNumber);
        const std::optional<uid_t> owner = isNumber ? ownerOf(pid) : std::nullopt;
        if (!owner || *owner == ::geteuid())
            continue;
        const QString folder = u"/proc/%1/fdinfo"_s.arg(name);
        for (const QString &open : QDir(folder).entryList(QDir::Files)) {
            QFile info(folder + u'/' + open);
            if (!info.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : info.read(64 * 1024).split('\n')) {
                if (!line.startsWith("lock:"))
                    continue;
                const auto listed = listedLock(line.sliced(5), identity, byte);
                if (listed && listed->onByte)
                    return Stranger{pid, *owner};
            }
        }
    }
    return std::nullopt;
}

} // namespace

QString notOwnFileReason()
{
    return notOwnFile;
}

std::expected<int, QString> open(const QString &path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    // What is not a file of ours is not even opened: opening a device or a pipe can have effects
    // of its own.
    struct stat before = {};
    if (::lstat(nativePath.constData(), &before) == 0 && !isOwnRegularFile(before))
        return std::unexpected(notOwnFile);
    int descriptor;
    do {
        descriptor = ::open(nativePath.constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                            S_IRUSR | S_IWUSR);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return std::unexpected(errno == ELOOP ? notOwnFile : systemMessage(errno));
    // Checked again on what was opened: the entry can change between the two looks. The owner
    // comes before the mode, as root may change the mode of anyone's file.
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !isOwnRegularFile(status)) {
        ::close(descriptor);
        return std::unexpected(notOwnFile);
    }
    // Failing to narrow it costs nothing when the file holds nothing that matters.
    if ((status.st_mode & 0777) != (S_IRUSR | S_IWUSR))
        (void)::fchmod(descriptor, S_IRUSR | S_IWUSR);
    return descriptor;
}

Waiting Waiting::standard(std::chrono::milliseconds bound)
{
    return Waiting{bound, [] {
                       return !TerminationRequest::isNoted();
                   }};
}

std::expected<void, int> retry(const std::function<int()> &attempt,
                               const Waiting &waiting,
                               const std::function<void()> &onFirstPause)
{
    const auto deadline = std::chrono::steady_clock::now() + waiting.bound;
    for (bool first = true;; first = false) {
        const int error = attempt();
        if (error == 0)
            return {};
        if (error != EAGAIN && error != EWOULDBLOCK && error != EACCES)
            return std::unexpected(error);
        if (first && onFirstPause)
            onFirstPause();
        if (waiting.keepWaiting && !waiting.keepWaiting())
            return std::unexpected(ECANCELED);
        if (std::chrono::steady_clock::now() >= deadline)
            return std::unexpected(ETIMEDOUT);
        std::this_thread::sleep_for(pause);
    }
}

std::optional<Stranger> strangerHolding(const struct stat &file, std::optional<off_t> byte)
{
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray identity
            = u"%1:%2:%3"_s.arg(qulonglong(major(file.st_dev)), 2, 16, QChar(u'0'))
                      .arg(qulonglong(minor(file.st_dev)), 2, 16, QChar(u'0'))
                      .arg(qulonglong(file.st_ino))
                      .toLatin1();
    bool unnamed = false;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const auto listed = listedLock(line, identity, byte);
        if (!listed || !listed->onByte)
            continue;
        if (listed->pid <= 0) {
            unnamed = true;
            continue;
        }
        if (const auto owner = ownerOf(listed->pid); owner && *owner != ::geteuid())
            return Stranger{listed->pid, *owner};
    }
    return unnamed ? openFileHolding(identity, byte) : std::nullopt;
}

} // namespace LockFile
