#pragma once

#include "Services/ProjectSelectionService.h"

#include <QString>

#include <optional>

// The desktop's open panel for the project selection service: a modal file dialog set up from
// the panel options, answering the chosen location or none when the user cancelled.
std::optional<QUrl> runConfigurationOpenPanel(const ProjectSelectionService::PanelOptions &options);

namespace ConfigurationOpenPanel {

// Where a panel opens: the options' own folder when they name one, else the folder of the last
// choice while it still exists, else the home folder (never the process's working folder).
[[nodiscard]] QString startingFolder(const ProjectSelectionService::PanelOptions &options,
                                     const std::optional<QString> &lastChosenFolder,
                                     const QString &homeFolder);

} // namespace ConfigurationOpenPanel
