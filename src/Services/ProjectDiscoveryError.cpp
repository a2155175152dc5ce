/*
 * Builds the two discovery errors and turns each one into the message the user sees.
 */
#include "ProjectDiscoveryError.h"

#include "Models/ControlCharacters.h"
#include "Models/PathText.h"

ProjectDiscoveryError ProjectDiscoveryError::noContainers(QUrl location)
{
    return ProjectDiscoveryError{Kind::noContainers, std::move(location)};
}

ProjectDiscoveryError ProjectDiscoveryError::unsupportedSelection()
{
    return ProjectDiscoveryError{Kind::unsupportedSelection, {}};
}

QString ProjectDiscoveryError::description() const
{
    switch (kind) {
    case Kind::noContainers:
        // Only the folder's last path component is shown, passed through
        // ControlCharacters::escaped first.
        return QStringLiteral("No .xcworkspace or .xcodeproj was found in %1.")
                .arg(ControlCharacters::escaped(
                        PathText::lastPathComponent(location.toLocalFile())));
    case Kind::unsupportedSelection:
        return QStringLiteral(
                "Choose an Xcode project, workspace, or a folder containing one. Standalone Swift "
                "packages are not supported in v1.");
    }
    // Reached only for a kind value outside the enum, which gives an empty message.
    return {};
}
