/*
 * Compares skill folders on disk with the application's bundled copy, using the installer's static
 * file checks. state() runs a fixed ladder of checks for one installation.
 * untrackedDefaultInstallations() looks for an existing managed skill in each agent's default
 * folder. Nothing is cached, so each call reads the disk again.
 */
#include "AgentSkillInspector.h"

#include "Models/StandardizedPath.h"
#include "Services/AgentSkillInstaller.h"

namespace {

QString joinedPath(const QString &folder, const QString &relative)
{
    return folder + QLatin1Char('/') + relative;
}

} // namespace

AgentSkillInspector::AgentSkillInspector(std::optional<QUrl> bundledSkillURL, QUrl homeDirectoryURL)
    : m_bundledSkillURL(std::move(bundledSkillURL))
    , m_homeDirectoryURL(std::move(homeDirectoryURL))
{ }

bool AgentSkillInspector::isSkillAvailable() const
{
    // Available needs a bundled URL that is a local file and a complete managed skill at that
    // path.
    return m_bundledSkillURL && m_bundledSkillURL->isLocalFile()
            && AgentSkillInstaller::isCompleteManagedSkill(m_bundledSkillURL->toLocalFile());
}

AgentSkillInstallationState AgentSkillInspector::state(
        const AgentSkillInstallation &installation) const
{
    // The checks run in order: no usable bundle, nothing at the location, something that is not a
    // managed skill, then a managed skill compared file by file.
    if (!isSkillAvailable())
        return AgentSkillInstallationState::unavailable();
    const QString location = StandardizedPath::of(installation.destinationPath);
    if (!AgentSkillInstaller::itemExists(location))
        return AgentSkillInstallationState::notInstalled();
    if (!AgentSkillInstaller::isManagedSkill(location))
        return AgentSkillInstallationState::conflict(location);

    const QString bundled = m_bundledSkillURL->toLocalFile();
    const auto installedFiles = AgentSkillInstaller::skillFilePaths(location);
    const auto bundledFiles = AgentSkillInstaller::skillFilePaths(bundled);
    // A listing that cannot be read on either side, or a different set of relative paths, counts
    // as an update rather than an error.
    if (!installedFiles || !bundledFiles || *installedFiles != *bundledFiles)
        return AgentSkillInstallationState::updateAvailable();
    // Same paths, then same contents: one differing file is enough for updateAvailable.
    for (const QString &file : *bundledFiles) {
        if (!AgentSkillInstaller::haveSameFile(joinedPath(location, file),
                                               joinedPath(bundled, file)))
            return AgentSkillInstallationState::updateAvailable();
    }
    return AgentSkillInstallationState::installed();
}

QList<AgentSkillInstallation> AgentSkillInspector::untrackedDefaultInstallations(
        const QSet<QString> &trackedPaths) const
{
    QList<AgentSkillInstallation> found;
    for (const AgentSkillInstallationTarget target :
         {AgentSkillInstallationTarget::chatGPT, AgentSkillInstallationTarget::claude}) {
        const auto folder
                = AgentSkillInstallation::destinationURL(m_homeDirectoryURL, std::nullopt, target);
        // An agent without a default folder for this home directory is skipped.
        if (!folder)
            continue;
        const QString path = StandardizedPath::of(folder->toLocalFile());
        // The path is standardized before it is looked up in the tracked set, and only managed
        // skill folders are adopted.
        if (!trackedPaths.contains(path) && AgentSkillInstaller::isManagedSkill(path))
            found.append(AgentSkillInstallation{QUuid::createUuid(), target, path});
    }
    return found;
}
