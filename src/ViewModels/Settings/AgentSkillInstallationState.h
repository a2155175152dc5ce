#pragma once

#include <QString>

// What is on disk at one tracked skill folder, compared with the application's own copy.
struct AgentSkillInstallationState
{
    enum class Kind {
        conflict, // something that is not a managed skill folder; path says where
        unavailable, // the application's own copy is missing or incomplete
        notInstalled, // nothing at all (a dangling link counts as something)
        installed, // a managed folder with exactly the application's files and bytes
        updateAvailable, // a managed folder that differs, or cannot be compared
    };

    Kind kind = Kind::notInstalled;
    QString path; // conflict only: the standardized path of the location

    static AgentSkillInstallationState conflict(QString path)
    {
        return {Kind::conflict, std::move(path)};
    }
    static AgentSkillInstallationState unavailable() { return {Kind::unavailable, {}}; }
    static AgentSkillInstallationState notInstalled() { return {Kind::notInstalled, {}}; }
    static AgentSkillInstallationState installed() { return {Kind::installed, {}}; }
    static AgentSkillInstallationState updateAvailable() { return {Kind::updateAvailable, {}}; }

    bool operator==(const AgentSkillInstallationState &) const = default;
};
