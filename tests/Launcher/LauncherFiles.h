#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

// Real files, links and folders at the launcher path and in the application for the launcher
// tests.
namespace LauncherFiles {

inline bool writeFile(const QString &path, const QByteArray &contents, bool executable)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(contents) != contents.size())
        return false;
    file.close();
    const mode_t mode = executable ? 0755 : 0644;
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool makeLink(const QString &target, const QString &link)
{
    if (!QDir().mkpath(QFileInfo(link).absolutePath()))
        return false;
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData())
            == 0;
}

// The item's own mode, links not followed; -1 when nothing is there.
inline int modeOf(const QString &path)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

// Anything at the path, a dangling link included.
inline bool itemExists(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Names in a folder, hidden ones included, links not followed.
inline QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace LauncherFiles
