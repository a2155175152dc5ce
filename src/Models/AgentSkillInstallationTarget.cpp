/*
 * Maps agent targets to and from the raw strings stored in the list file.
 */
#include "AgentSkillInstallationTarget.h"

QList<AgentSkillInstallationTarget> allAgentSkillInstallationTargets()
{
    return {AgentSkillInstallationTarget::chatGPT,
            AgentSkillInstallationTarget::claude,
            AgentSkillInstallationTarget::other};
}

QString rawValue(AgentSkillInstallationTarget target)
{
    switch (target) {
    case AgentSkillInstallationTarget::chatGPT:
        return QStringLiteral("chatgpt");
    case AgentSkillInstallationTarget::claude:
        return QStringLiteral("claude");
    case AgentSkillInstallationTarget::other:
        return QStringLiteral("other");
    }
    // Reached only for a value outside the three cases, which then reads as "other".
    return QStringLiteral("other");
}

std::optional<AgentSkillInstallationTarget> agentSkillInstallationTargetFromRawValue(
        const QString &text)
{
    // Tries each target's raw value in turn, so a match must be exact and case-sensitive: "Claude"
    // names no target.
    for (const AgentSkillInstallationTarget target : allAgentSkillInstallationTargets()) {
        if (rawValue(target) == text)
            return target;
    }
    return std::nullopt;
}
