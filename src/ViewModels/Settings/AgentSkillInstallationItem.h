#pragma once

#include "Models/AgentSkillInstallation.h"
#include "ViewModels/Settings/AgentSkillInstallationState.h"

#include <QString>
#include <QUuid>

#include <optional>

// One row of the agent skill settings: the tracked record with what was last seen on disk.
struct AgentSkillInstallationItem
{
    AgentSkillInstallation installation;
    AgentSkillInstallationState state;
    std::optional<QString> errorMessage; // the last failed install or removal of this item
    bool isWorking = false; // an install or removal of this item is running

    QUuid id() const { return installation.id; }
    bool operator==(const AgentSkillInstallationItem &) const = default;
};
