#pragma once

#include <QStringList>

// How an install or removal of one item ended, for the caller that has to ask the user. Every
// other outcome is published on the item itself (its state and error message).
struct AgentSkillChangeResult
{
    enum class Kind {
        finished, // done, failed or ignored: see the item
        confirmationRequired, // a managed folder holds files a user added; nothing changed
                              // until the call is repeated with the user's confirmation
    };

    Kind kind = Kind::finished;
    QStringList userFiles; // confirmationRequired: relative paths, sorted

    static AgentSkillChangeResult finished() { return {Kind::finished, {}}; }
    static AgentSkillChangeResult confirmationRequired(QStringList files)
    {
        return {Kind::confirmationRequired, std::move(files)};
    }

    bool operator==(const AgentSkillChangeResult &) const = default;
};
