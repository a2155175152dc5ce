#pragma once

#include "Services/AgentSkillInstallerError.h"
#include "Services/AgentSkillReplacementMode.h"

#include <QStringList>
#include <QUrl>

#include <expected>
#include <optional>

// Installs, replaces and removes one managed "quillstem-cli" skill folder, and only the one it
// was made for. It never deletes a folder it does not recognize unless the caller confirmed, and
// never deletes files a user added to a managed folder without that confirmation either.
// Every file test looks at the item itself, never through a symbolic link.
class AgentSkillInstaller
{
public:
    // Far above any file of our own skill: a larger one in a tracked folder differs from ours
    // without being read.
    static constexpr qint64 maximumSkillFileByteCount = 1024 * 1024;

    explicit AgentSkillInstaller(QUrl allowedDestinationURL);

    QUrl allowedDestinationURL() const { return m_allowedDestinationURL; }

    // A real folder (not a link) whose marker is a real file holding exactly the 67 marker bytes.
    static bool isManagedSkill(const QString &path);
    // The sorted relative paths of the regular files below a real folder; none when anything
    // inside is a link or neither a file nor a folder, or when the folder cannot be read.
    static std::optional<QStringList> skillFilePaths(const QString &path);
    // Managed, listable, and holding at least the managed file set.
    static bool isCompleteManagedSkill(const QString &path);
    // Two regular files (links not followed) with the same bytes, within the size bound; the
    // sizes are compared first, so a huge file or a pipe is different at once.
    static bool haveSameFile(const QString &first, const QString &second);
    // True for anything at the path, a dangling link included.
    static bool itemExists(const QString &path);
    static bool isSymbolicLink(const QString &path);
    // Items below a folder that are not part of the managed file set (folders aside), sorted. A
    // folder that cannot be listed whole is an error naming the entry in the way: what cannot be
    // seen cannot be shown to the user before it would be deleted.
    [[nodiscard]] static std::expected<QStringList, AgentSkillInstallerError> userAddedItems(
            const QString &path);

    // Copies the application's skill folder (source) into place at the destination, staging a
    // copy beside it and swapping it in, so no staging or backup folder is left behind.
    [[nodiscard]] std::expected<void, AgentSkillInstallerError> install(
            const QUrl &source, const QUrl &destination, AgentSkillReplacementMode mode) const;

    // Removes the managed folder at the destination; nothing there is success. A managed folder
    // that holds items a user added is removed only with removesUserFiles. The folder is first
    // renamed aside within its parent and removed there, and only when all of it can be read
    // and changed: a failure leaves it whole at its place.
    [[nodiscard]] std::expected<void, AgentSkillInstallerError> uninstall(const QUrl &destination,
                                                                          bool removesUserFiles
                                                                          = false) const;

    // Best effort: removes whatever is at the path (a link as a link) and ignores failures.
    static void removeItemIfPresent(const QString &path);

private:
    bool isAllowed(const QString &standardizedDestination) const;

    QUrl m_allowedDestinationURL;
};
