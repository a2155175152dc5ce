/*
 * Picks the header's title, subtitle and symbol name from the active configuration in three cases:
 * none, a runnable destination, or an unrunnable one.
 */
#include "RunnerMenuHeaderPresentation.h"

#include "Models/ControlCharacters.h"
#include "Models/RunnerConfiguration.h"

RunnerMenuHeaderPresentation RunnerMenuHeaderPresentation::make(
        const std::optional<RunnerConfiguration> &activeConfiguration)
{
    if (!activeConfiguration) {
        return {QStringLiteral("No Active Configuration"),
                QStringLiteral("Choose a configuration to get started"),
                QStringLiteral("square.dashed")};
    }
    // Both cases with a configuration show the name escaped through ControlCharacters.
    const QString name = ControlCharacters::escaped(activeConfiguration->name);
    if (activeConfiguration->destination.isRunnable()) {
        return {name,
                QStringLiteral("Active configuration"),
                activeConfiguration->destination.symbolName()};
    }
    return {name,
            QStringLiteral("Destination unavailable"),
            QStringLiteral("exclamationmark.triangle")};
}

QString RunnerMenuHeaderPresentation::accessibilityLabel() const
{
    // E.g. title "App" with subtitle "Active configuration" gives "App, active configuration".
    return title + QStringLiteral(", ") + subtitle.toLower();
}
