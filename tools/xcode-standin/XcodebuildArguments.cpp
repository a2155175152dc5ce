/*
 * Parses an xcodebuild command line into XcodebuildArguments in one pass from left to right.
 * Options that take a value write through pointers into the result being built, and -destination
 * accumulates its values. Known flags set booleans, action words are collected, and NAME=value
 * words become build settings. Anything else stops the parse with xcodebuild's own wording.
 */
#include "XcodebuildArguments.h"

#include <QHash>

std::expected<XcodebuildArguments, QString> XcodebuildArguments::parse(const QStringList &arguments)
{
    XcodebuildArguments parsed;
    // The tables hold pointers into parsed, so they are only meaningful during this call, and
    // parsed is returned after the loop.
    const QHash<QString, QString *> valued = {
            {QStringLiteral("-project"), &parsed.project},
            {QStringLiteral("-workspace"), &parsed.workspace},
            {QStringLiteral("-scheme"), &parsed.scheme},
            {QStringLiteral("-configuration"), &parsed.configuration},
            {QStringLiteral("-derivedDataPath"), &parsed.derivedDataPath},
            {QStringLiteral("-sdk"), &parsed.sdk},
            {QStringLiteral("-destination-timeout"), &parsed.destinationTimeout},
    };
    const QHash<QString, bool *> flags = {
            {QStringLiteral("-list"), &parsed.list},
            {QStringLiteral("-json"), &parsed.json},
            {QStringLiteral("-showdestinations"), &parsed.showDestinations},
            {QStringLiteral("-showBuildSettings"), &parsed.showBuildSettings},
            {QStringLiteral("-version"), &parsed.version},
            {QStringLiteral("-allowProvisioningUpdates"), &parsed.allowProvisioningUpdates},
            {QStringLiteral("-allowProvisioningDeviceRegistration"),
             &parsed.allowProvisioningDeviceRegistration},
            {QStringLiteral("-hideShellScriptEnvironment"), &parsed.hideShellScriptEnvironment},
            {QStringLiteral("-quiet"), &parsed.quiet},
    };
    const QStringList actions = {QStringLiteral("build"),
                                 QStringLiteral("clean"),
                                 QStringLiteral("test"),
                                 QStringLiteral("archive"),
                                 QStringLiteral("analyze"),
                                 QStringLiteral("install")};

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A repeated option keeps its last value, so "-scheme A -scheme B" leaves B. The next word
        // is taken as the value even when it starts with a dash.
        if (QString *value = valued.value(argument)) {
            if (i + 1 >= arguments.size())
                return std::unexpected(
                        QStringLiteral("option '%1' requires at least one argument").arg(argument));
            *value = arguments.at(++i);
        } else if (argument == QLatin1String("-destination")) {
            if (i + 1 >= arguments.size())
                return std::unexpected(
                        QStringLiteral("option '%1' requires at least one argument").arg(argument));
            // Unlike the single-valued options, each -destination is appended, so two of them give
            // a list of two entries.
            parsed.destinations << arguments.at(++i);
        } else if (bool *flag = flags.value(argument)) {
            *flag = true;
        } else if (actions.contains(argument)) {
            parsed.actions << argument;
        } else if (!argument.startsWith(QLatin1Char('-')) && argument.contains(QLatin1Char('='))) {
            // The split is at the first '=', so "A=b=c" sets A to "b=c", and "=x" sets an empty
            // name to "x".
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            parsed.settings.insert(argument.left(equals), argument.mid(equals + 1));
        } else {
            return std::unexpected(QStringLiteral("invalid option '%1'").arg(argument));
        }
    }
    // The conflict is checked only after every word has parsed, so the two options may appear in
    // either order.
    if (!parsed.project.isEmpty() && !parsed.workspace.isEmpty())
        return std::unexpected(
                QStringLiteral("The -project and -workspace options are mutually exclusive."));
    return parsed;
}
