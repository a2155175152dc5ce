#pragma once

#include <QUuid>

// How adding a location ended; the settings pane opens the replacement alert on
// replacementRequired and leaves everything else to what the model published.
struct AgentSkillAddResult
{
    enum class Kind {
        installed, // tracked, and holds an installed copy
        replacementRequired, // tracked, but what is there needs the user's confirmation
        alreadyTracked, // id is the existing installation's
        failed, // nothing added, or tracked but not installed
    };

    Kind kind = Kind::failed;
    QUuid id; // null for failed

    static AgentSkillAddResult installed(QUuid id) { return {Kind::installed, id}; }
    static AgentSkillAddResult replacementRequired(QUuid id)
    {
        return {Kind::replacementRequired, id};
    }
    static AgentSkillAddResult alreadyTracked(QUuid id) { return {Kind::alreadyTracked, id}; }
    static AgentSkillAddResult failed() { return {Kind::failed, {}}; }

    bool operator==(const AgentSkillAddResult &) const = default;
};
