/*
 * Installs and removes a bundled skill folder at one allowed destination so that the destination
 * never holds a half-written folder. install copies the bundle into a uniquely named staged folder
 * beside the target and checks the copy. It then either moves the copy into place or, when
 * replacing, moves the old folder to a backup, moves the copy in and deletes the backup. uninstall
 * renames the folder aside before deleting it. isManagedSkill, skillFilePaths and userAddedItems
 * decide whether an existing folder carries the marker and whether a user added files to it.
 */
#include "AgentSkillInstaller.h"

#include "Models/AgentSkillInstallation.h"
#include "Models/JsonTextForms.h"
#include "Models/StandardizedPath.h"
#include "Services/FileTree.h"

#include <QUuid>

#include <algorithm>

namespace {

// Avoids a double slash under the root: "/" with "a" gives "/a", "/x" with "a" gives "/x/a".
QString childPath(const QString &folder, const QString &name)
{
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

// "/a/b" gives "/a"; "/a" has its slash at 0 and gives "/"; a path with no slash (-1) also gives
// "/".
QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// A fresh UUID on each call keeps the staged, backup and removing names apart from each other and
// from leftovers of earlier runs.
QString besideName(const QString &prefix)
{
    return prefix + Json::formatUuid(QUuid::createUuid());
}

AgentSkillInstallerError fileSystemError(const FileTree::Failure &failure)
{
    return AgentSkillInstallerError::fileSystem(failure.description());
}

// Nothing at the path goes unless all of it can go: a tree deleted in part loses the user's files
// and leaves a folder that is neither the old skill nor anything else.
std::expected<void, AgentSkillInstallerError> checkRemovable(const QString &path)
{
    if (auto removable = FileTree::checkRemovable(path); !removable)
        return std::unexpected(
                AgentSkillInstallerError::inaccessibleContents(removable.error().description()));
    return {};
}

std::optional<QByteArray> readMarker(const QString &path)
{
    // A real, small file only: a pipe or a device under the marker's name must not stall us.
    return FileTree::regularFileContents(path, AgentSkillInstallation::markerContents().size());
}

} // namespace

AgentSkillInstaller::AgentSkillInstaller(QUrl allowedDestinationURL)
    : m_allowedDestinationURL(std::move(allowedDestinationURL))
{ }

// The folder must not be a link, and the marker must be neither a link nor anything but a file
// whose bytes equal markerContents exactly.
bool AgentSkillInstaller::isManagedSkill(const QString &path)
{
    if (FileTree::isSymbolicLink(path) || !FileTree::isFolder(path))
        return false;
    const QString marker = childPath(path, AgentSkillInstallation::markerFileName());
    if (FileTree::isSymbolicLink(marker))
        return false;
    const auto contents = readMarker(marker);
    return contents && *contents == AgentSkillInstallation::markerContents();
}

// Relative paths of every regular file, sorted; a single link or other special entry anywhere
// makes the whole folder unusable instead of being skipped.
std::optional<QStringList> AgentSkillInstaller::skillFilePaths(const QString &path)
{
    if (FileTree::isSymbolicLink(path) || !FileTree::isFolder(path))
        return std::nullopt;
    const auto entries = FileTree::entries(path);
    if (!entries)
        return std::nullopt;
    QStringList files;
    for (const FileTree::Entry &entry : *entries) {
        switch (entry.kind) {
        case FileTree::EntryKind::folder:
            break; // empty folders leave no trace
        case FileTree::EntryKind::regularFile:
            files.append(entry.relativePath);
            break;
        case FileTree::EntryKind::symbolicLink:
        case FileTree::EntryKind::other:
            return std::nullopt;
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Complete means marked and holding every file in managedSkillFiles; extra files do not make it
// incomplete.
bool AgentSkillInstaller::isCompleteManagedSkill(const QString &path)
{
    if (!isManagedSkill(path))
        return false;
    const auto files = skillFilePaths(path);
    if (!files)
        return false;
    const QSet<QString> &required = AgentSkillInstallation::managedSkillFiles();
    return std::all_of(required.cbegin(), required.cend(), [&](const QString &file) {
        return files->contains(file);
    });
}

bool AgentSkillInstaller::haveSameFile(const QString &first, const QString &second)
{
    return FileTree::haveSameContents(first, second, maximumSkillFileByteCount);
}

bool AgentSkillInstaller::itemExists(const QString &path)
{
    return FileTree::itemExists(path);
}

bool AgentSkillInstaller::isSymbolicLink(const QString &path)
{
    return FileTree::isSymbolicLink(path);
}

// Anything that is not a folder and not a managed file counts as added, links and special entries
// included; the list is sorted for the error it goes into.
std::expected<QStringList, AgentSkillInstallerError> AgentSkillInstaller::userAddedItems(
        const QString &path)
{
    QStringList added;
    auto entries = FileTree::entries(path);
    if (!entries)
        return std::unexpected(
                AgentSkillInstallerError::inaccessibleContents(entries.error().description()));
    const QSet<QString> &managed = AgentSkillInstallation::managedSkillFiles();
    for (const FileTree::Entry &entry : *entries) {
        if (entry.kind != FileTree::EntryKind::folder && !managed.contains(entry.relativePath))
            added.append(entry.relativePath);
    }
    std::sort(added.begin(), added.end());
    return added;
}

// An exact match with one standardized path, so exactly one destination can ever be installed to
// or removed.
bool AgentSkillInstaller::isAllowed(const QString &standardizedDestination) const
{
    return m_allowedDestinationURL.isLocalFile()
            && standardizedDestination == m_allowedDestinationURL.toLocalFile();
}

std::expected<void, AgentSkillInstallerError> AgentSkillInstaller::install(
        const QUrl &source, const QUrl &destination, AgentSkillReplacementMode mode) const
{
    if (!destination.isLocalFile())
        return std::unexpected(AgentSkillInstallerError::invalidDestination());
    const QString target = StandardizedPath::of(destination.toLocalFile());
    if (!isAllowed(target))
        return std::unexpected(AgentSkillInstallerError::invalidDestination());
    const QString bundled
            = source.isLocalFile() ? StandardizedPath::of(source.toLocalFile()) : QString();
    // A source equal to the target is refused: the replacement would move the bundle itself away.
    if (bundled.isEmpty() || !isCompleteManagedSkill(bundled) || bundled == target)
        return std::unexpected(AgentSkillInstallerError::invalidBundledSkill());

    const QString parent = parentPath(target);
    // The staged folder and the backup are made in the target's parent, so every later move stays
    // within that one folder.
    if (auto created = FileTree::createFolders(parent); !created)
        return std::unexpected(fileSystemError(created.error()));

    const QString staged
            = childPath(parent, besideName(QStringLiteral(".quillstem-cli-installing-")));
    // Wrapped in a lambda so that every return, success or failure, passes through the removal of
    // the staged folder below.
    const auto result = [&]() -> std::expected<void, AgentSkillInstallerError> {
        if (auto copied = FileTree::copyFolder(bundled, staged); !copied)
            return std::unexpected(fileSystemError(copied.error()));
        // The copy is checked on its own before it can replace anything; a copy missing a managed
        // file never reaches the target.
        if (!isCompleteManagedSkill(staged))
            return std::unexpected(AgentSkillInstallerError::invalidBundledSkill());

        if (!itemExists(target)) {
            if (auto moved = FileTree::moveItem(staged, target); !moved)
                return std::unexpected(fileSystemError(moved.error()));
            return {};
        }

        // none never replaces, and managedOnly replaces only a marked folder; any other mode
        // replaces whatever is there once all of it is removable.
        if (mode == AgentSkillReplacementMode::none)
            return std::unexpected(AgentSkillInstallerError::destinationExists());
        if (mode == AgentSkillReplacementMode::managedOnly && !isManagedSkill(target))
            return std::unexpected(AgentSkillInstallerError::destinationExists());
        if (auto removable = checkRemovable(target); !removable)
            return removable;
        if (mode == AgentSkillReplacementMode::managedOnly) {
            // Replacing moves the whole folder away: what a user added would go with it.
            auto added = userAddedItems(target);
            if (!added)
                return std::unexpected(added.error());
            if (!added->isEmpty())
                return std::unexpected(
                        AgentSkillInstallerError::userFilesPresent(*std::move(added)));
        }

        const QString backup
                = childPath(parent, besideName(QStringLiteral(".quillstem-cli-backup-")));
        // Moved aside rather than deleted, so the old folder can be put back if the new one cannot
        // be moved in.
        if (auto movedAway = FileTree::moveItem(target, backup); !movedAway)
            return std::unexpected(fileSystemError(movedAway.error()));
        if (auto movedIn = FileTree::moveItem(staged, target); !movedIn) {
            // Restored only when the target is still empty and the backup still exists, so the
            // restore overwrites nothing.
            if (!itemExists(target) && itemExists(backup))
                (void)FileTree::moveItem(backup, target);
            return std::unexpected(fileSystemError(movedIn.error()));
        }
        // The new skill is already in place here; a backup that cannot be removed is still
        // reported as a failure and stays beside the target.
        if (auto removed = FileTree::removeItem(backup); !removed)
            return std::unexpected(fileSystemError(removed.error()));
        return {};
    }();
    // After a successful move the staged path no longer exists; after any failure its partial copy
    // is removed here.
    removeItemIfPresent(staged);
    return result;
}

std::expected<void, AgentSkillInstallerError> AgentSkillInstaller::uninstall(
        const QUrl &destination, bool removesUserFiles) const
{
    if (!destination.isLocalFile())
        return std::unexpected(AgentSkillInstallerError::invalidDestination());
    const QString target = StandardizedPath::of(destination.toLocalFile());
    if (!isAllowed(target))
        return std::unexpected(AgentSkillInstallerError::invalidDestination());
    // Nothing at the target counts as uninstalled, so a repeated uninstall succeeds.
    if (!itemExists(target))
        return {};
    if (!isManagedSkill(target))
        return std::unexpected(AgentSkillInstallerError::unmanagedDestination());
    if (auto removable = checkRemovable(target); !removable)
        return removable;
    // With removesUserFiles set, the folder is removed with whatever the user added to it.
    if (!removesUserFiles) {
        auto added = userAddedItems(target);
        if (!added)
            return std::unexpected(added.error());
        if (!added->isEmpty())
            return std::unexpected(AgentSkillInstallerError::userFilesPresent(*std::move(added)));
    }
    // One rename first: a parent that refuses it fails here with the folder whole, and whatever
    // happens later, no half folder is left at the skill's place.
    const QString removing
            = childPath(parentPath(target), besideName(QStringLiteral(".quillstem-cli-removing-")));
    if (auto moved = FileTree::moveItem(target, removing); !moved)
        return std::unexpected(fileSystemError(moved.error()));
    // A removal that stops partway leaves the remains under the removing name, never at the
    // skill's path.
    if (auto removed = FileTree::removeItem(removing); !removed)
        return std::unexpected(fileSystemError(removed.error()));
    return {};
}

// Cleanup only: a failure to remove is ignored and leaves the item where it is.
void AgentSkillInstaller::removeItemIfPresent(const QString &path)
{
    if (itemExists(path))
        (void)FileTree::removeItem(path);
}
