#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>

// What launch arguments and environment entries must be wherever they come in (a command, the
// editor, onboarding): what a child can be given whole. exec cuts a value at NUL, and a name
// with "=" would set another variable; a name with a control character in it (an escape sequence,
// a line break) would be written out as such wherever the configuration is shown. One rule with one
// set of sentences for every entry.
namespace LaunchInputRules {

struct Refusal
{
    enum class Kind { environmentName, environmentNameControl, environmentValue, launchArgument };
    Kind kind;

    // One sentence, as a command's "invalid_arguments" message and the editor show it.
    QString description() const;

    bool operator==(const Refusal &) const = default;
};

[[nodiscard]] std::expected<void, Refusal> checkEnvironment(
        const QMap<QString, QString> &environment);
[[nodiscard]] std::expected<void, Refusal> checkLaunchArguments(const QStringList &arguments);

} // namespace LaunchInputRules
