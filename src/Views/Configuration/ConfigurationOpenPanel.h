#pragma once

#include "Services/ProjectSelectionService.h"

// The desktop's open panel for the project selection service: a modal file dialog set up from
// the panel options, answering the chosen location or none when the user cancelled.
std::optional<QUrl> runConfigurationOpenPanel(const ProjectSelectionService::PanelOptions &options);
