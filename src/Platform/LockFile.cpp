#include "LockFile.h"

#include "Platform/TerminationRequest.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace LockFile
