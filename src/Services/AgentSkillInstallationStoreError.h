#pragma once

#include <QString>

// The list file could not be read or written. The cause is not passed on: the user can act on
// neither, and the previous file stays untouched either way.
struct AgentSkillInstallationStoreError
{
    enum class Kind { invalidStoredValue, saveFailed };
    Kind kind = Kind::invalidStoredValue;

    static AgentSkillInstallationStoreError invalidStoredValue()
    {
        return {Kind::invalidStoredValue};
    }
    static AgentSkillInstallationStoreError saveFailed() { return {Kind::saveFailed}; }

    QString description() const
    {
        switch (kind) {
        case Kind::invalidStoredValue:
            return QStringLiteral("Quillstem could not read its saved agent skill installations.");
        case Kind::saveFailed:
            return QStringLiteral("Quillstem could not save its agent skill installation list.");
        }
        return {};
    }

    bool operator==(const AgentSkillInstallationStoreError &) const = default;
};
