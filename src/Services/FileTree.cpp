/*
 * Carries out the header's file-system steps with POSIX calls, turning each failing call into a
 * Failure made of an action, the path and strerror's text for the error number. Listing goes
 * through folderNames, which opens each folder with O_NOFOLLOW, and walk, which inspects each item
 * with lstat through itemStatus and recurses depth first; allEntries hands that list to copyFolder
 * and checkRemovable. Reading goes through openRegularFile, which checks the type both before and
 * after opening, then readBounded, which reads one byte past the bound to catch growth. Calls
 * share no state.
 */
#include "FileTree.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileTree {

namespace {

// Converts to the local file-name encoding, so names that are not valid UTF-8 come back unchanged
// through decodeName in folderNames.
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Takes the error number as an argument because close or closedir may change errno; error paths
// that close something first copy errno into a local.
Failure failure(const QString &action, const QString &path, int error)
{
    return Failure{action, path, QString::fromLocal8Bit(std::strerror(error))};
}

// Uses lstat, not stat, so a link reports itself and a dangling link still has a status; callers
// read errno right after a nullopt to name the reason.
std::optional<struct stat> itemStatus(const QString &path)
{
    struct stat status
    {
    };
    if (::lstat(native(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

QString joined(const QString &folder, const QString &name)
{
    // Adds a separator only when the folder lacks a trailing one: "/a/" and "/a" joined with "b"
    // both give "/a/b".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The names inside one real folder, "." and ".." left out. Opening with O_NOFOLLOW keeps a link
// that replaced the folder since it was tested from being entered.
std::expected<QStringList, Failure> folderNames(const QString &folder)
{
    const int descriptor
            = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return std::unexpected(failure(QStringLiteral("read the folder"), folder, errno));
    // On success the DIR owns the descriptor and closedir releases it, so only this failure path
    // closes it directly.
    DIR *directory = ::fdopendir(descriptor);
    if (!directory) {
        const int error = errno;
        ::close(descriptor);
        return std::unexpected(failure(QStringLiteral("read the folder"), folder, error));
    }
    QStringList names;
    for (;;) {
        // readdir returns null both at the end and on error; errno is cleared before each call so
        // the two can be told apart afterwards.
        errno = 0;
        const dirent *entry = ::readdir(directory);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        names.append(QFile::decodeName(name));
    }
    // Copied before closedir, which may overwrite errno.
    const int error = errno;
    ::closedir(directory);
    if (error != 0)
        return std::unexpected(failure(QStringLiteral("read the folder"), folder, error));
    // Sorted so listings, copies and removals run in the same order whatever order the file system
    // keeps.
    names.sort();
    return names;
}

// Expects an lstat result, so a link counts as symbolicLink and never as the folder or file it
// points to.
EntryKind kindOf(const struct stat &status)
{
    if (S_ISLNK(status.st_mode))
        return EntryKind::symbolicLink;
    if (S_ISDIR(status.st_mode))
        return EntryKind::folder;
    if (S_ISREG(status.st_mode))
        return EntryKind::regularFile;
    return EntryKind::other;
}

// Appends each item under root/prefix and recurses into a folder right after its own entry, so a
// folder always comes before its contents. For a root holding folder "a" with "b" inside, result
// gets "a" then "a/b". The first failure stops the walk; result keeps what was appended before it.
std::expected<void, Failure> walk(const QString &root, const QString &prefix, QList<Entry> &result)
{
    // An empty prefix stands for the root itself.
    const QString folder = prefix.isEmpty() ? root : joined(root, prefix);
    auto names = folderNames(folder);
    if (!names)
        return std::unexpected(names.error());
    for (const QString &name : std::as_const(*names)) {
        const QString relative = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
        const auto status = itemStatus(joined(root, relative));
        if (!status)
            return std::unexpected(
                    failure(QStringLiteral("inspect"), joined(root, relative), errno));
        const EntryKind kind = kindOf(*status);
        result.append(Entry{relative, kind});
        // Only real folders are entered; a link to a folder stays a leaf, so a link loop cannot
        // make the walk endless.
        if (kind == EntryKind::folder) {
            if (auto inner = walk(root, relative, result); !inner)
                return inner;
        }
    }
    return {};
}

std::expected<QList<Entry>, Failure> allEntries(const QString &root)
{
    // isFolder uses lstat, so a root that is a link to a folder is refused here.
    if (!isFolder(root))
        return std::unexpected(Failure{
                QStringLiteral("read the folder"), root, QStringLiteral("it is not a folder")});
    QList<Entry> result;
    if (auto walked = walk(root, QString(), result); !walked)
        return std::unexpected(walked.error());
    return result;
}

// O_EXCL together with O_NOFOLLOW refuses anything already at the destination, a link included.
// The copy keeps the source's permission bits plus owner read and write, then the umask applies: a
// 0444 source is created as 0644 before the umask.
std::expected<void, Failure> copyFile(const QString &source,
                                      const QString &destination,
                                      mode_t mode)
{
    const QString action = QStringLiteral("copy");
    const int input = ::open(native(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (input < 0)
        return std::unexpected(failure(action, source, errno));
    const int output = ::open(native(destination).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              (mode & 0777) | S_IRUSR | S_IWUSR);
    if (output < 0) {
        const int error = errno;
        ::close(input);
        return std::unexpected(failure(action, destination, error));
    }
    char buffer[65536];
    std::expected<void, Failure> result;
    for (;;) {
        // Reads and writes are retried on EINTR; a short write is continued from where it stopped
        // until the whole chunk is out.
        const ssize_t count = ::read(input, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            result = std::unexpected(failure(action, source, errno));
            break;
        }
        ssize_t written = 0;
        while (written < count) {
            const ssize_t step
                    = ::write(output, buffer + written, static_cast<size_t>(count - written));
            if (step < 0) {
                if (errno == EINTR)
                    continue;
                result = std::unexpected(failure(action, destination, errno));
                break;
            }
            written += step;
        }
        // A write failure only leaves the inner loop; this leaves the read loop too.
        if (!result)
            break;
    }
    ::close(input);
    // A failing close can be the first sign that written data did not land; it is reported only
    // when no earlier failure already is.
    if (::close(output) != 0 && result)
        result = std::unexpected(failure(action, destination, errno));
    return result;
}

// Recreates the link from its own target text, unresolved, so a relative target stays relative to
// the copy's location.
std::expected<void, Failure> copyLink(const QString &source, const QString &destination)
{
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(
            native(source).constData(), target.data(), static_cast<size_t>(target.size()));
    if (length < 0)
        return std::unexpected(failure(QStringLiteral("copy"), source, errno));
    // readlink writes no terminating NUL; truncating to the returned length makes constData end
    // right after the target.
    target.truncate(length);
    if (::symlink(target.constData(), native(destination).constData()) != 0)
        return std::unexpected(failure(QStringLiteral("copy"), destination, errno));
    return {};
}

// Opens a regular file for reading, never a link, a pipe or a device: the type is checked on
// the open descriptor, so an item swapped in after the test is refused too. Non-blocking, so
// even a pipe swapped in cannot hold the open.
std::optional<int> openRegularFile(const QString &path, qint64 maximumByteCount)
{
    const auto status = itemStatus(path);
    // An early refusal by path; the same tests are repeated on the descriptor below, which
    // decides.
    if (!status || !S_ISREG(status->st_mode) || status->st_size > maximumByteCount)
        return std::nullopt;
    const int descriptor
            = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat opened
    {
    };
    // fstat checks the object actually opened, not whatever the path names now.
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)
        || opened.st_size > maximumByteCount) {
        ::close(descriptor);
        return std::nullopt;
    }
    return descriptor;
}

// Reads up to the bound and one byte more, so a file that grew since its size was taken shows.
std::optional<QByteArray> readBounded(int descriptor, qint64 maximumByteCount)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        // Never asks for more than maximumByteCount + 1 bytes in total. With a bound of 10, once
        // 11 bytes are in, wanted is 0 and the file counts as too big; end of file at 10 or fewer
        // returns the bytes.
        const qint64 wanted
                = qMin<qint64>(qint64(sizeof buffer), maximumByteCount + 1 - bytes.size());
        if (wanted <= 0)
            return std::nullopt;
        const ssize_t count = ::read(descriptor, buffer, size_t(wanted));
        if (count == 0)
            return bytes;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        bytes.append(buffer, count);
    }
}

} // namespace

QString Failure::description() const
{
    // Action "move", path "/a" and reason "File exists" give "Could not move /a: File exists.".
    return QStringLiteral("Could not %1 %2: %3.").arg(action, path, reason);
}

bool itemExists(const QString &path)
{
    // True for a dangling link too, since lstat does not follow it.
    return itemStatus(path).has_value();
}

bool isSymbolicLink(const QString &path)
{
    const auto status = itemStatus(path);
    return status && S_ISLNK(status->st_mode);
}

bool isFolder(const QString &path)
{
    const auto status = itemStatus(path);
    return status && S_ISDIR(status->st_mode);
}

bool isRegularFile(const QString &path)
{
    const auto status = itemStatus(path);
    return status && S_ISREG(status->st_mode);
}

std::expected<QList<Entry>, Failure> entries(const QString &root)
{
    return allEntries(root);
}

std::expected<void, Failure> createFolders(const QString &path)
{
    const QString action = QStringLiteral("create the folder");
    // Builds the path one component at a time: "a/b" tries "./a" then "./a/b", "/x/y" tries "/x"
    // then "/x/y"; empty components from repeated slashes are skipped.
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral(".");
    for (const QString &component : components) {
        current += QLatin1Char('/') + component;
        // mkdir comes first and stat only after EEXIST, so creating and testing cannot disagree
        // about a folder made in between.
        if (::mkdir(native(current).constData(), 0777) == 0)
            continue;
        const int error = errno;
        // Leading components may be links to folders (a linked ~/.claude): the system follows
        // them for every path below, so they count as the folders they lead to.
        struct stat status
        {
        };
        if (error == EEXIST && ::stat(native(current).constData(), &status) == 0
            && S_ISDIR(status.st_mode))
            continue;
        // An existing item that is not a folder, a dangling link included, is reported as ENOTDIR
        // so the reason says what is wrong.
        return std::unexpected(failure(action, current, error == EEXIST ? ENOTDIR : error));
    }
    return {};
}

std::expected<void, Failure> copyFolder(const QString &source, const QString &destination)
{
    // The whole source is listed first, so an unreadable folder anywhere fails the copy before
    // anything is created. Entries arrive parents first, so each mkdir below finds its parent; a
    // failure stops the copy and leaves what was made.
    auto listed = allEntries(source);
    if (!listed)
        return std::unexpected(listed.error());
    // Folders are made with the user's usual mode and files keep their bits plus the owner's
    // read and write: a copy taken from a read-only installation must stay the user's to update.
    if (::mkdir(native(destination).constData(), 0777) != 0)
        return std::unexpected(failure(QStringLiteral("copy"), destination, errno));
    for (const Entry &entry : std::as_const(*listed)) {
        const QString from = joined(source, entry.relativePath);
        const QString to = joined(destination, entry.relativePath);
        // Each item is inspected again instead of trusting the listed kind, so one that changed
        // since the listing is copied as what it is now.
        const auto status = itemStatus(from);
        if (!status)
            return std::unexpected(failure(QStringLiteral("copy"), from, errno));
        std::expected<void, Failure> step;
        switch (kindOf(*status)) {
        case EntryKind::folder:
            if (::mkdir(native(to).constData(), 0777) != 0)
                step = std::unexpected(failure(QStringLiteral("copy"), to, errno));
            break;
        case EntryKind::regularFile:
            step = copyFile(from, to, status->st_mode);
            break;
        case EntryKind::symbolicLink:
            step = copyLink(from, to);
            break;
        // Pipes, sockets and devices land here.
        case EntryKind::other:
            step = std::unexpected(
                    Failure{QStringLiteral("copy"),
                            from,
                            QStringLiteral("it is neither a file, a folder nor a link")});
            break;
        }
        if (!step)
            return step;
    }
    return {};
}

std::expected<void, Failure> moveItem(const QString &from, const QString &to)
{
    const QByteArray source = native(from);
    const QByteArray destination = native(to);
    // With RENAME_NOREPLACE the test for an existing destination and the rename are one step,
    // failing with EEXIST.
    if (::renameat2(
                AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE)
        == 0)
        return {};
    const int error = errno;
    // EINVAL and ENOSYS are taken to mean the flag is unsupported; any other error belongs to the
    // move itself.
    if (error != EINVAL && error != ENOSYS)
        return std::unexpected(failure(QStringLiteral("move"), from, error));
    // File systems without the no-replace flag: test first, accepting the small window.
    if (itemExists(to))
        return std::unexpected(failure(QStringLiteral("move"), from, EEXIST));
    if (::rename(source.constData(), destination.constData()) != 0)
        return std::unexpected(failure(QStringLiteral("move"), from, errno));
    return {};
}

std::expected<void, Failure> removeItem(const QString &path)
{
    // lstat means a link is unlinked, never entered, even when it points at a folder.
    const auto status = itemStatus(path);
    if (!status)
        return std::unexpected(failure(QStringLiteral("remove"), path, errno));
    if (S_ISDIR(status->st_mode)) {
        // Contents go first because rmdir only removes empty folders; the first failure stops the
        // removal and leaves the rest in place.
        auto names = folderNames(path);
        if (!names)
            return std::unexpected(names.error());
        for (const QString &name : std::as_const(*names)) {
            if (auto removed = removeItem(joined(path, name)); !removed)
                return removed;
        }
        if (::rmdir(native(path).constData()) != 0)
            return std::unexpected(failure(QStringLiteral("remove"), path, errno));
        return {};
    }
    if (::unlink(native(path).constData()) != 0)
        return std::unexpected(failure(QStringLiteral("remove"), path, errno));
    return {};
}

std::expected<void, Failure> checkRemovable(const QString &path)
{
    if (!isFolder(path))
        return {};
    auto listed = allEntries(path);
    if (!listed)
        return std::unexpected(listed.error());
    // Removing an item needs write and search permission on the folder holding it, so the root and
    // each real folder below it are the ones to check.
    QStringList folders{path};
    for (const Entry &entry : std::as_const(*listed)) {
        if (entry.kind == EntryKind::folder)
            folders.append(joined(path, entry.relativePath));
    }
    // As the effective user, so the answer is the one the removal will get.
    for (const QString &folder : std::as_const(folders)) {
        // W_OK to delete entries, X_OK to reach them by path.
        if (::faccessat(AT_FDCWD, native(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0)
            return std::unexpected(failure(QStringLiteral("change the folder"), folder, errno));
    }
    return {};
}

std::optional<QByteArray> regularFileContents(const QString &path, qint64 maximumByteCount)
{
    const std::optional<int> descriptor = openRegularFile(path, maximumByteCount);
    if (!descriptor)
        return std::nullopt;
    // The descriptor is closed whatever readBounded returns.
    std::optional<QByteArray> bytes = readBounded(*descriptor, maximumByteCount);
    ::close(*descriptor);
    return bytes;
}

bool haveSameContents(const QString &first, const QString &second, qint64 maximumByteCount)
{
    const auto firstStatus = itemStatus(first);
    const auto secondStatus = itemStatus(second);
    // Sizes from lstat are compared before any read; a link on either side is then refused by
    // regularFileContents.
    if (!firstStatus || !secondStatus || firstStatus->st_size != secondStatus->st_size)
        return false;
    const auto firstBytes = regularFileContents(first, maximumByteCount);
    if (!firstBytes)
        return false;
    const auto secondBytes = regularFileContents(second, maximumByteCount);
    return secondBytes && *firstBytes == *secondBytes;
}

} // namespace FileTree
