#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

// Everything Quillstem writes into its application folder is for the user alone: configurations
// carry environment values that are often secrets. Folders are created 0700, files written
// atomically and 0600. Each reaches its file through the folder this copy holds (HeldFolder), so
// that no write lands in another copy's folder once the held one has left its path.
namespace PrivateFiles {

struct WriteError
{
    QString path;
    QString reason;
    QString description() const;
    bool operator==(const WriteError &) const = default;
};

// Creates the folder and any missing parents, user-only. Existing folders keep their mode.
[[nodiscard]] std::expected<void, WriteError> ensureFolder(const QString &folder);

// Creates the parent folder, then replaces the file atomically with user-only permissions.
[[nodiscard]] std::expected<void, WriteError> writeFile(const QString &path,
                                                        const QByteArray &data);

// Removes the file (a link itself, never what it leads to); nothing there is no failure. The
// reason is the system's own words.
[[nodiscard]] std::expected<void, WriteError> removeFile(const QString &path);

} // namespace PrivateFiles
