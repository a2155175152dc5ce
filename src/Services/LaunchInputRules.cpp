/*
 * Checks launch input and gives each refusal kind its one sentence. Each check stops at the first
 * offending entry and reports only its kind, not which entry failed.
 */
#include "LaunchInputRules.h"

#include "Models/ControlCharacters.h"
#include "Platform/ChildEnvironment.h"

namespace LaunchInputRules {

QString Refusal::description() const
{
    switch (kind) {
    case Kind::environmentName:
        return QStringLiteral("config create requires environment names that are not empty and "
                              "contain no \"=\" or NUL.");
    case Kind::environmentNameControl:
        return QStringLiteral("config create requires environment names without control "
                              "characters.");
    case Kind::environmentValue:
        return QStringLiteral("config create requires environment values without NUL.");
    case Kind::launchArgument:
        return QStringLiteral("config create requires launch arguments without NUL.");
    }
    // Reached only for a kind outside the enumeration, which gets an empty sentence.
    return {};
}

std::expected<void, Refusal> checkEnvironment(const QMap<QString, QString> &environment)
{
    // QMap iterates in key order, so with two bad entries the smaller key is reported; each entry
    // is tested name first, then name characters, then value.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        if (!ChildEnvironment::isPassableName(it.key()))
            return std::unexpected(Refusal{Refusal::Kind::environmentName});
        if (ControlCharacters::contains(it.key()))
            return std::unexpected(Refusal{Refusal::Kind::environmentNameControl});
        if (!ChildEnvironment::isPassableValue(it.value()))
            return std::unexpected(Refusal{Refusal::Kind::environmentValue});
    }
    return {};
}

std::expected<void, Refusal> checkLaunchArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (!ChildEnvironment::isPassableValue(argument))
            return std::unexpected(Refusal{Refusal::Kind::launchArgument});
    }
    return {};
}

} // namespace LaunchInputRules
