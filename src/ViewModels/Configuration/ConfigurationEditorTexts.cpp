/*
 * Builds the editor's names and one-line summaries from plain values, keeping no state between
 * calls. Summary parts are collected in a list and joined with the middle-dot separator.
 */
#include "ConfigurationEditorTexts.h"

namespace {

const QString separator = QStringLiteral(" \u00b7 ");

QString counted(qsizetype count, const QString &noun)
{
    // counted(1, "argument") gives "1 argument" and counted(0, "argument") gives "0 arguments";
    // only an "s" is appended, so the noun must pluralise that way.
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

namespace ConfigurationEditorTexts {

QString fallbackName()
{
    return QStringLiteral("Untitled Configuration");
}

QString removedElsewhere()
{
    return QStringLiteral("This configuration was deleted elsewhere. Save to add it again.");
}

QString uniqueCopyName(const QString &base, const QStringList &existingNames)
{
    QString trimmed = base.trimmed();
    if (trimmed.isEmpty())
        trimmed = fallbackName();
    const QString first = trimmed + QStringLiteral(" Copy");
    if (!existingNames.contains(first))
        return first;
    // No upper bound is needed: existingNames is finite, so some number is always free. With "App
    // Copy" and "App Copy 2" taken, base "App" gives "App Copy 3".
    for (qsizetype number = 2;; ++number) {
        const QString candidate = first + u' ' + QString::number(number);
        if (!existingNames.contains(candidate))
            return candidate;
    }
}

QString destinationSummary(const std::optional<RunDestination> &destination, bool unavailable)
{
    if (!destination)
        return {};
    QStringList parts;
    const QString subtitle = destination->subtitle();
    // An empty subtitle is skipped, so an unavailable destination without one reads just
    // "Unavailable" and an available one gives an empty string.
    if (!subtitle.isEmpty())
        parts << subtitle;
    if (unavailable)
        parts << QStringLiteral("Unavailable");
    return parts.join(separator);
}

QString launchOptionsSummary(const LaunchOptions &options)
{
    QStringList parts{options.inheritsSchemeLaunchSettings ? QStringLiteral("Inherits from scheme")
                                                           : QStringLiteral("Scheme settings off")};
    // A missing variable count means the environment text did not parse; that note replaces both
    // counts, but the simulator note can still follow.
    if (!options.variableCount) {
        parts << QStringLiteral("environment needs KEY=VALUE");
    } else if (options.argumentCount == 0 && *options.variableCount == 0
               && !options.removesSimulatorApp) {
        // With nothing overridden the summary stops here, e.g. "Inherits from scheme · no
        // overrides".
        parts << QStringLiteral("no overrides");
        return parts.join(separator);
    } else {
        // Zero counts are left out: 2 arguments and 0 variables give "… · 2 arguments".
        if (options.argumentCount > 0)
            parts << counted(options.argumentCount, QStringLiteral("argument"));
        if (*options.variableCount > 0)
            parts << counted(*options.variableCount, QStringLiteral("variable"));
    }
    if (options.removesSimulatorApp)
        parts << QStringLiteral("removes Simulator app");
    return parts.join(separator);
}

QString inheritedLaunchSettingsSummary(bool inheritsSchemeLaunchSettings,
                                       const LaunchSettings &inherited)
{
    if (!inheritsSchemeLaunchSettings)
        return QStringLiteral("Scheme launch settings are disabled.");
    // An absent source URL is reported as nothing readable found, whatever the lists hold.
    if (!inherited.sourceURL)
        return QStringLiteral("No readable scheme launch settings were found.");
    return QStringLiteral("Inheriting %1 and %2 from the scheme.")
            .arg(counted(inherited.arguments.size(), QStringLiteral("argument")),
                 counted(inherited.environment.size(), QStringLiteral("environment variable")));
}

QString signingSummary(const std::optional<XcodeInstallation> &xcode, bool allowProvisioningUpdates)
{
    // For example, no Xcode with updates off gives "No Xcode · signing off".
    return (xcode ? xcode->displayName() : QStringLiteral("No Xcode"))
            + QStringLiteral(" \u00b7 signing ")
            + (allowProvisioningUpdates ? QStringLiteral("on") : QStringLiteral("off"));
}

} // namespace ConfigurationEditorTexts
