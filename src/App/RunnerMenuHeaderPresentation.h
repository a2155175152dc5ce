#pragma once

#include <QString>

#include <optional>

struct RunnerConfiguration;

// What the first row of the status and Dock menus says about the active configuration.
struct RunnerMenuHeaderPresentation
{
    QString title;
    QString subtitle;
    QString systemImageName;

    // "No Active Configuration" without one; its name with "Active configuration" and the
    // destination's symbol, or "Destination unavailable" with a warning when it cannot run.
    static RunnerMenuHeaderPresentation make(
            const std::optional<RunnerConfiguration> &activeConfiguration);

    // One element for assistive technology: "<title>, <subtitle in lower case>".
    QString accessibilityLabel() const;

    bool operator==(const RunnerMenuHeaderPresentation &) const = default;
};
