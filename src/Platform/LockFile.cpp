#include "LockFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LockFile {

std::expected<int, int> open(const QString &path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    int descriptor;
    do {
        descriptor = ::open(nativePath.constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                            S_IRUSR | S_IWUSR);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return std::unexpected(errno);
    // Failing to narrow it costs nothing when the file holds nothing that matters.
    struct stat status = {};
    if (::fstat(descriptor, &status) == 0 && (status.st_mode & 0777) != (S_IRUSR | S_IWUSR))
        (void)::fchmod(descriptor, S_IRUSR | S_IWUSR);
    return descriptor;
}

} // namespace LockFile
