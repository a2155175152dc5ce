#include "InstanceLock.h"

#include "Platform/LockFile.h"
#include "Platform/PrivateFiles.h"

#include <QByteArray>
#include <QDir>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Byte ranges of the file, each locked on its own. Locks of an open file description: they are
// taken and released by this object alone, also against another object of the same process.
constexpr off_t instanceByte = 0;
constexpr off_t startUpByte = 1;

constexpr QByteArrayView reopenRequest = "reopen\n";

int lockByte(int descriptor, off_t byte, short type, bool wait)
{
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    int result;
    do {
        result = ::fcntl(descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

InstanceLock::InstanceLock(QString path, int descriptor, bool ours)
    : m_path(std::move(path))
    , m_descriptor(descriptor)
    , m_ours(ours)
{ }

QString InstanceLock::filePath(const QString &folder)
{
    return QDir(folder).filePath(u"instance.lock"_s);
}

std::expected<InstanceLock, QString> InstanceLock::claim(const QString &folder)
{
    if (auto created = PrivateFiles::ensureFolder(folder); !created)
        return std::unexpected(created.error().description());
    const QString path = filePath(folder);
    const auto failure = [&path](const QString &why) {
        return std::unexpected(u"Quillstem could not lock %1: %2"_s.arg(path, why));
    };
    const auto descriptor = LockFile::open(path);
    if (!descriptor)
        return failure(systemMessage(descriptor.error()));
    // Whoever else can write the file could ask this copy to open windows.
    struct stat status = {};
    if (::fstat(*descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_uid != ::geteuid()) {
        ::close(*descriptor);
        return failure(u"it is not a file of this user."_s);
    }
    InstanceLock lock(path, *descriptor, false);
    if (const int error = lockByte(*descriptor, startUpByte, F_WRLCK, true); error != 0)
        return failure(systemMessage(error));
    const int error = lockByte(*descriptor, instanceByte, F_WRLCK, false);
    if (error != 0 && error != EAGAIN && error != EACCES)
        return failure(systemMessage(error));
    lock.m_ours = error == 0;
    // A copy that finds the folder taken holds nothing that would keep another one waiting.
    if (!lock.m_ours)
        lock.endStartUp();
    return lock;
}

InstanceLock::InstanceLock(InstanceLock &&other) noexcept
    : m_path(std::move(other.m_path))
    , m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_ours(other.m_ours)
{ }

InstanceLock &InstanceLock::operator=(InstanceLock &&other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_path = std::move(other.m_path);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_ours = other.m_ours;
    }
    return *this;
}

InstanceLock::~InstanceLock()
{
    // Closing the only descriptor of the open file description releases both locks.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void InstanceLock::endStartUp()
{
    if (m_descriptor >= 0)
        (void)lockByte(m_descriptor, startUpByte, F_UNLCK, false);
}

bool InstanceLock::requestReopen() const
{
    if (m_descriptor < 0 || m_ours)
        return false;
    return ::pwrite(m_descriptor, reopenRequest.data(), size_t(reopenRequest.size()), 0)
            == reopenRequest.size();
}

bool InstanceLock::takeReopenRequest() const
{
    if (m_descriptor < 0 || !m_ours)
        return false;
    char text[64];
    const ssize_t read = ::pread(m_descriptor, text, sizeof text, 0);
    if (read <= 0 || !QByteArrayView(text, read).contains(reopenRequest))
        return false;
    (void)::ftruncate(m_descriptor, 0);
    return true;
}
