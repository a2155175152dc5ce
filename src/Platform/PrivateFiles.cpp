#include "PrivateFiles.h"

#include "Platform/HeldFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace PrivateFiles {

QString WriteError::description() const
{
    // A whole sentence: callers append further sentences to it.
    QString text = QStringLiteral("Could not write %1: %2").arg(path, reason);
    if (!text.endsWith(QLatin1Char('.')))
        text.append(QLatin1Char('.'));
    return text;
}

std::expected<void, WriteError> ensureFolder(const QString &folder)
{
    const QString cleaned = HeldFolder::reach(QDir::cleanPath(QDir(folder).absolutePath()));
    if (QFileInfo(cleaned).isDir())
        return {};
    QStringList missing;
    QString cursor = cleaned;
    while (!cursor.isEmpty() && !QFileInfo::exists(cursor)) {
        missing.prepend(cursor);
        const QString parent = QFileInfo(cursor).path();
        if (parent == cursor)
            break;
        cursor = parent;
    }
    for (const QString &path : std::as_const(missing)) {
        if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            && !QFileInfo(path).isDir()) {
            return std::unexpected(WriteError{HeldFolder::shown(path),
                                              QStringLiteral("the folder could not be created")});
        }
    }
    if (!QFileInfo(cleaned).isDir())
        return std::unexpected(
                WriteError{HeldFolder::shown(cleaned), QStringLiteral("it is not a folder")});
    return {};
}

std::expected<void, WriteError> writeFile(const QString &path, const QByteArray &data)
{
    if (auto folder = ensureFolder(QFileInfo(path).absolutePath()); !folder)
        return folder;
    QSaveFile file(HeldFolder::reach(path));
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(WriteError{path, file.errorString()});
    // Set before the first byte lands; the rename keeps the temporary file's mode.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const auto failed = [&file, &path] {
        const QString reason = file.errorString();
        file.cancelWriting();
        return std::unexpected(WriteError{path, reason});
    };
    // A full disk first takes part of a write without an error; only the next call carries the
    // system's reason, so write until all is taken or a call fails.
    const char *next = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const qint64 written = file.write(next, left);
        if (written <= 0)
            return failed();
        next += written;
        left -= written;
    }
    // What still sits in the buffer is written here; commit() would drop this error and put the
    // short temporary file in place of the good one.
    if (!file.flush())
        return failed();
    if (!file.commit())
        return std::unexpected(WriteError{path, file.errorString()});
    return {};
}

std::expected<void, WriteError> removeFile(const QString &path)
{
    if (::unlink(QFile::encodeName(HeldFolder::reach(path)).constData()) != 0 && errno != ENOENT) {
        const int error = errno;
        return std::unexpected(WriteError{path, QString::fromLocal8Bit(std::strerror(error))});
    }
    return {};
}

} // namespace PrivateFiles
