#pragma once

#include "Models/AgentSkillInstallation.h"
#include "Services/AgentSkillInstallationStoreError.h"

#include <QList>

#include <expected>

// Where the settings model keeps its list of tracked skill folders.
class AgentSkillInstallationStoring
{
public:
    virtual ~AgentSkillInstallationStoring() = default;

    // The tracked installations in stored order; a missing list is an empty one.
    [[nodiscard]] virtual std::expected<QList<AgentSkillInstallation>,
                                        AgentSkillInstallationStoreError>
    loadInstallations() const = 0;
    // Replaces the whole stored list; never merges.
    [[nodiscard]] virtual std::expected<void, AgentSkillInstallationStoreError> saveInstallations(
            const QList<AgentSkillInstallation> &installations)
            = 0;
};
