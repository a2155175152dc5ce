#pragma once

#include "Models/OpenPanelOptions.h"

#include <QString>
#include <QUrl>

#include <optional>

// The desktop's open panel for our project selection service: a modal file dialog set up from
// the panel options, answering the chosen location or none when the user cancelled.
std::optional<QUrl> runConfigurationOpenPanel(const OpenPanelOptions &options);

namespace ConfigurationOpenPanel {

// Where a panel opens: the options' own folder when they name one, else the folder of the last
// choice while it still exists, else the home folder (never the process's working folder).
[[nodiscard]] QString startingFolder(const OpenPanelOptions &options,
                                     const std::optional<QString> &lastChosenFolder,
                                     const QString &homeFolder);

} // namespace ConfigurationOpenPanel
