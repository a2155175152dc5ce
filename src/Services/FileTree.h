#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

// File-system steps for folders that belong to the user, not to Quillstem. Every test looks at
// the item itself (lstat), never through a symbolic link, so a dangling link exists and a link
// to a folder is not a folder; removal deletes links and never follows them; moves never
// replace what is already at the destination. Failures carry the system's own description.
namespace FileTree {

struct Failure
{
    QString action; // "create the folder", "move", …
    QString path;
    QString reason; // the system's text for the error number
    // "Could not create the folder /a/b: Permission denied."
    QString description() const;
    bool operator==(const Failure &) const = default;
};

bool itemExists(const QString &path);
bool isSymbolicLink(const QString &path);
bool isFolder(const QString &path);
bool isRegularFile(const QString &path);

enum class EntryKind { folder, regularFile, symbolicLink, other };

struct Entry
{
    QString relativePath; // below the root, "/"-separated
    EntryKind kind = EntryKind::other;
    bool operator==(const Entry &) const = default;
};

// Everything below a real folder, depth first, hidden items included, links not entered.
// Fails, naming the item, when the root is not a real folder or any folder below it cannot be
// read.
[[nodiscard]] std::expected<QList<Entry>, Failure> entries(const QString &root);

// Creates the folder and any missing parents. The path's leading components are resolved as
// the system resolves any path; an existing folder is fine.
[[nodiscard]] std::expected<void, Failure> createFolders(const QString &path);

// Copies a folder tree to a destination that must not exist yet: folders, regular files with
// their permission bits, symbolic links as links. Anything else fails the copy.
[[nodiscard]] std::expected<void, Failure> copyFolder(const QString &source,
                                                      const QString &destination);

// Renames in one step, failing instead of replacing an item that is already at the destination.
[[nodiscard]] std::expected<void, Failure> moveItem(const QString &from, const QString &to);

// Removes a file, a link (not its target) or a whole folder tree.
[[nodiscard]] std::expected<void, Failure> removeItem(const QString &path);

// Whether removeItem() could take the whole item: a folder tree must be listed whole, and every
// folder in it must let us change its entries. The failure names the first item in the way. A
// file or a link needs nothing of its own (its parent decides).
[[nodiscard]] std::expected<void, Failure> checkRemovable(const QString &path);

// The bytes of a regular file (a link is not followed), read only when it holds at most
// maximumByteCount bytes; none otherwise. A pipe or a device is never opened, so nothing blocks
// and nothing endless is read.
std::optional<QByteArray> regularFileContents(const QString &path, qint64 maximumByteCount);
// True when both are regular files of the same size, at most maximumByteCount, with the same
// bytes; sizes are compared before anything is read.
bool haveSameContents(const QString &first, const QString &second, qint64 maximumByteCount);

} // namespace FileTree
