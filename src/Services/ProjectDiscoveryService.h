#pragma once

#include "Models/ProjectContainer.h"
#include "ProjectDiscoveryError.h"

#include <QList>
#include <QUrl>

#include <expected>
#include <optional>

// Turns a chosen location into the project containers found at it, in it, or one folder below
// it: workspaces first, then by file name in the standard order. A location named like a
// container is taken as it is, without looking at the disk.
class ProjectDiscoveryService
{
public:
    [[nodiscard]] std::expected<QList<ProjectContainer>, ProjectDiscoveryError> discoverContainers(
            const QUrl &location) const;

    // The container a location names by its extension (".xcworkspace" or ".xcodeproj" in any
    // letter case), with its path standardized; nothing for any other name.
    static std::optional<ProjectContainer> container(const QUrl &location);
};
