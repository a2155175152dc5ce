/*
 * Keeps one process-wide record, guarded by a mutex, of the held folder's path and its
 * /proc/self/fd alias. reach() and shown() swap one prefix for the other in each direction, and
 * isAtItsPath() compares the open folder with whatever its path names now. Until hold() succeeds,
 * and after release(), both translations return paths unchanged.
 */
#include "HeldFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

#include <sys/stat.h>

namespace HeldFolder {

namespace {

struct Hold
{
    std::mutex mutex;
    // Both end in a separator; empty when nothing is held.
    QString folder;
    QString through;
    int descriptor = -1;
};

Hold &current()
{
    // A function-local static is built once, on first use, and that start is thread-safe.
    static Hold hold;
    return hold;
}

QString withSeparator(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// `path` with `from` at its start made `to`; itself when it does not start so.
QString swapped(const QString &path, const QString &from, const QString &to)
{
    // An empty prefix means nothing is held, so the path is returned unchanged.
    if (from.isEmpty())
        return path;
    if (path.startsWith(from))
        return to + path.sliced(from.size());
    // The folder itself, written without a separator: with "/home/u/q/" held through
    // "/proc/self/fd/7/", "/home/u/q" becomes "/proc/self/fd/7".
    if (path == from.chopped(1))
        return to.chopped(1);
    return path;
}

} // namespace

void hold(const QString &folder, int descriptor)
{
    const QString through = QStringLiteral("/proc/self/fd/%1").arg(descriptor);
    Hold &held = current();
    const std::lock_guard lock(held.mutex);
    // When /proc cannot name the descriptor as a folder, the hold is dropped and paths stay as
    // they are.
    if (!QFileInfo(through).isDir()) {
        held.folder.clear();
        held.through.clear();
        return;
    }
    held.folder = withSeparator(QDir::cleanPath(folder));
    held.through = withSeparator(through);
    held.descriptor = descriptor;
}

void release()
{
    Hold &held = current();
    const std::lock_guard lock(held.mutex);
    held.folder.clear();
    held.through.clear();
    held.descriptor = -1;
}

QString reach(const QString &path)
{
    Hold &held = current();
    const std::lock_guard lock(held.mutex);
    return swapped(path, held.folder, held.through);
}

QString shown(const QString &reached)
{
    Hold &held = current();
    const std::lock_guard lock(held.mutex);
    return swapped(reached, held.through, held.folder);
}

bool isAtItsPath()
{
    Hold &held = current();
    const std::lock_guard lock(held.mutex);
    if (held.folder.isEmpty())
        return true;
    struct stat open = {};
    struct stat named = {};
    // A link count of zero means the open folder was deleted; stat follows links, so a link left
    // at the path still counts when it leads to the same device and inode.
    return ::fstat(held.descriptor, &open) == 0 && open.st_nlink > 0
            && ::stat(QFile::encodeName(held.folder).constData(), &named) == 0
            && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace HeldFolder
