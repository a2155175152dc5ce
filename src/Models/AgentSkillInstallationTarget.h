#pragma once

#include <QList>
#include <QString>

#include <optional>

// Which agent a tracked skill folder serves. The list file stores the raw value, not the case
// name ("chatgpt" for chatGPT).
enum class AgentSkillInstallationTarget { chatGPT, claude, other };

// Every target, in the order the settings offer them.
QList<AgentSkillInstallationTarget> allAgentSkillInstallationTargets();

QString rawValue(AgentSkillInstallationTarget target);
// Exact, case-sensitive; anything else names no target.
std::optional<AgentSkillInstallationTarget> agentSkillInstallationTargetFromRawValue(
        const QString &text);
