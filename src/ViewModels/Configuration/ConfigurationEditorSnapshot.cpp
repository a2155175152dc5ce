/*
 * Reduces a stored configuration to the fields the editor compares. Ids stand in for the
 * installation, container and destination values, and the configuration's own id and creation date
 * are not copied. A change to any of these left-out values never counts as an edit.
 */
#include "ConfigurationEditorSnapshot.h"

#include "Models/RunnerConfiguration.h"

ConfigurationEditorSnapshot ConfigurationEditorSnapshot::of(
        const RunnerConfiguration &configuration)
{
    ConfigurationEditorSnapshot snapshot;
    snapshot.name = configuration.name;
    snapshot.xcodeID = configuration.xcode.id();
    snapshot.containerID = configuration.container.id();
    snapshot.scheme = configuration.scheme;
    snapshot.destinationID = configuration.destination.id();
    snapshot.buildConfiguration = configuration.buildConfiguration;
    snapshot.inheritsSchemeLaunchSettings = configuration.inheritsSchemeLaunchSettings;
    snapshot.additionalLaunchArguments = configuration.additionalLaunchArguments;
    snapshot.environmentOverrides = configuration.environmentOverrides;
    snapshot.allowProvisioningUpdates = configuration.allowProvisioningUpdates;
    snapshot.uninstallSimulatorAppBeforeRun = configuration.uninstallSimulatorAppBeforeRun;
    return snapshot;
}
