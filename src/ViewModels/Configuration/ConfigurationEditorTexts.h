#pragma once

#include "Models/LaunchSettings.h"
#include "Models/RunDestination.h"
#include "Models/XcodeInstallation.h"

#include <QString>
#include <QStringList>

#include <optional>

// The names and one-line summaries the configuration editor shows. Parts are joined with " · ",
// counts are plain decimal digits, and a noun takes an "s" unless its count is 1.
namespace ConfigurationEditorTexts {

// What a configuration is called when nothing better is known.
QString fallbackName();

// Shown when another writer deleted the configuration under edit, whose values the form keeps.
QString removedElsewhere();

// "<base> Copy", or "<base> Copy 2", "… Copy 3", …: the first that no existing name equals
// exactly. A blank base counts as the fallback name.
QString uniqueCopyName(const QString &base, const QStringList &existingNames);

// The destination's platform, system and architecture, with "Unavailable" after them when it
// cannot be used; empty without a destination.
QString destinationSummary(const std::optional<RunDestination> &destination, bool unavailable);

struct LaunchOptions
{
    bool inheritsSchemeLaunchSettings = true;
    qsizetype argumentCount = 0;
    // None when the environment text does not parse.
    std::optional<qsizetype> variableCount;
    // The destination is a simulator and the uninstall switch is on.
    bool removesSimulatorApp = false;
};
QString launchOptionsSummary(const LaunchOptions &options);

QString inheritedLaunchSettingsSummary(bool inheritsSchemeLaunchSettings,
                                       const LaunchSettings &inherited);

QString signingSummary(const std::optional<XcodeInstallation> &xcode,
                       bool allowProvisioningUpdates);

} // namespace ConfigurationEditorTexts
