#pragma once

#include "Models/AgentSkillInstallation.h"
#include "ViewModels/Settings/AgentSkillInstallationState.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

// What is on disk for the agent skill: whether the application's own copy is complete, the state
// of an installation's folder against that copy, and the default folders that already hold a
// skill of ours without being tracked. Reads the file system on every call.
class AgentSkillInspector
{
public:
    AgentSkillInspector(std::optional<QUrl> bundledSkillURL, QUrl homeDirectoryURL);

    std::optional<QUrl> bundledSkillURL() const { return m_bundledSkillURL; }
    QUrl homeDirectoryURL() const { return m_homeDirectoryURL; }

    bool isSkillAvailable() const;
    AgentSkillInstallationState state(const AgentSkillInstallation &installation) const;
    // New installations, with new ids, for the default folders of the known agents that hold a
    // managed skill and are not among the tracked paths.
    QList<AgentSkillInstallation> untrackedDefaultInstallations(
            const QSet<QString> &trackedPaths) const;

private:
    std::optional<QUrl> m_bundledSkillURL;
    QUrl m_homeDirectoryURL;
};
