#include "OwnFiles.h"

#include "Platform/HeldFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnFiles {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::unexpected<ReadError> failure(ReadError::Kind kind, const QString &path, QString reason)
{
    return std::unexpected(ReadError{kind, path, std::move(reason)});
}

// Closes the descriptor when the read ends, whichever way.
struct Descriptor
{
    explicit Descriptor(int opened)
        : value(opened)
    { }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int value;
    int release() { return std::exchange(value, -1); }
    ~Descriptor()
    {
        if (value >= 0)
            ::close(value);
    }
};

bool existsAsEntry(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

struct Opened
{
    int descriptor = -1;
    qint64 size = 0;
};

// A regular file of at most `maximumSize` bytes, opened; the caller closes the descriptor.
// What an open file and a path that is only looked at must both be: regular, within the bound.
std::expected<void, ReadError> regularWithin(const struct stat &status,
                                             const QString &path,
                                             qint64 maximumSize)
{
    if (!S_ISREG(status.st_mode))
        return failure(ReadError::Kind::notRegular, path, {});
    if (status.st_size > maximumSize)
        return failure(ReadError::Kind::tooLarge,
                       path,
                       QStringLiteral("at most %1 bytes").arg(maximumSize));
    return {};
}

std::expected<Opened, ReadError> openRegular(const QString &path, qint64 maximumSize)
{
    // Looked at before opening: opening a device may have effects of its own.
    if (auto checked = check(path, maximumSize); !checked)
        return std::unexpected(checked.error());
    const QByteArray native = QFile::encodeName(path);
    struct stat status = {};
    // Non-blocking, in case a pipe took the file's place since: opening one for reading would
    // wait for a writer.
    const int opened = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (opened < 0) {
        const int error = errno;
        if (error == ENOENT)
            return failure(ReadError::Kind::missing, path, systemReason(error));
        if (error == ENXIO)
            return failure(ReadError::Kind::notRegular, path, {});
        return failure(ReadError::Kind::unreadable, path, systemReason(error));
    }
    Descriptor descriptor(opened);
    if (::fstat(descriptor.value, &status) != 0)
        return failure(ReadError::Kind::unreadable, path, systemReason(errno));
    if (const auto fits = regularWithin(status, path, maximumSize); !fits)
        return std::unexpected(fits.error());
    return Opened{descriptor.release(), qint64(status.st_size)};
}

} // namespace

QString ReadError::description() const
{
    switch (kind) {
    case Kind::missing:
        return QStringLiteral("%1 does not exist.").arg(path);
    case Kind::notRegular:
        return QStringLiteral("%1 is not a regular file.").arg(path);
    case Kind::tooLarge:
        return QStringLiteral("%1 is larger than Quillstem reads (%2).").arg(path, reason);
    case Kind::unreadable:
        return QStringLiteral("%1 could not be read (%2).").arg(path, reason);
    }
    return {};
}

std::expected<OpenFile, ReadError> open(const QString &path, qint64 maximumSize)
{
    const auto opened = openRegular(path, maximumSize);
    if (!opened)
        return std::unexpected(opened.error());
    auto file = std::make_shared<QFile>();
    if (!file->open(opened->descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened->descriptor);
        return failure(ReadError::Kind::unreadable, path, file->errorString());
    }
    return OpenFile{std::move(file), opened->size};
}

std::expected<void, ReadError> check(const QString &path, qint64 maximumSize)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT && !existsAsEntry(path))
            return failure(ReadError::Kind::missing, path, systemReason(error));
        // A dangling link or a folder we may not enter: there, but not readable.
        return failure(ReadError::Kind::unreadable, path, systemReason(error));
    }
    return regularWithin(status, path, maximumSize);
}

std::expected<QByteArray, ReadError> read(const QString &path, qint64 maximumSize)
{
    const auto opened = openRegular(path, maximumSize);
    if (!opened)
        return std::unexpected(opened.error());
    const Descriptor descriptor(opened->descriptor);
    const QString bound = QStringLiteral("at most %1 bytes").arg(maximumSize);
    // The size may grow while we read: read one byte beyond the bound to notice.
    QByteArray data;
    data.resize(static_cast<qsizetype>(opened->size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == data.size()) {
            if (filled > maximumSize)
                return failure(ReadError::Kind::tooLarge, path, bound);
            data.resize(std::min<qint64>(maximumSize + 1, qint64(data.size()) * 2 + 4096));
        }
        const ssize_t count = ::read(descriptor.value, data.data() + filled, data.size() - filled);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return failure(ReadError::Kind::unreadable, path, systemReason(errno));
        }
        filled += count;
    }
    if (filled > maximumSize)
        return failure(ReadError::Kind::tooLarge, path, bound);
    data.truncate(filled);
    return data;
}

bool exists(const QString &path)
{
    return existsAsEntry(HeldFolder::reach(path));
}

std::expected<QString, QString> moveAside(const QString &path, const QDateTime &now)
{
    const QString stem = path + QStringLiteral(".unreadable-")
            + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = stem;
    for (int attempt = 2; exists(target); ++attempt)
        target = stem + QLatin1Char('-') + QString::number(attempt);
    // rename(2) moves any kind of entry, a folder or a pipe included, and the link rather than
    // what it points to.
    if (::rename(QFile::encodeName(HeldFolder::reach(path)).constData(),
                 QFile::encodeName(HeldFolder::reach(target)).constData())
        != 0)
        return std::unexpected(systemReason(errno));
    return target;
}

} // namespace OwnFiles
