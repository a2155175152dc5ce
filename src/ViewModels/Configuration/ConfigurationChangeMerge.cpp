/*
 * Three-way merge of a configuration. A field goes from `edited` only when it differs from
 * `baseline`; otherwise the stored value stays. Fields not named here, such as id and createdAt,
 * always come from `stored`.
 */
#include "ConfigurationChangeMerge.h"

#include "Models/RunnerConfiguration.h"

namespace {

template<typename T>
void takeIfEdited(T &target, const T &edited, const T &baseline)
{
    // Needs only operator==. If another writer renamed the configuration to "A" and the editor
    // read "X", an edited "X" keeps "A", while a typed "B" wins.
    if (!(edited == baseline))
        target = edited;
}

} // namespace

RunnerConfiguration mergingEditorChanges(const RunnerConfiguration &stored,
                                         const RunnerConfiguration &edited,
                                         const RunnerConfiguration &baseline)
{
    RunnerConfiguration merged = stored;
    takeIfEdited(merged.name, edited.name, baseline.name);
    // The installation, container and destination count as edited only when their ids differ. A
    // change to them that keeps the id leaves the stored values.
    const bool targetEdited = edited.xcode.id() != baseline.xcode.id()
            || edited.container.id() != baseline.container.id() || edited.scheme != baseline.scheme
            || edited.destination.id() != baseline.destination.id()
            || edited.buildConfiguration != baseline.buildConfiguration;
    if (targetEdited) {
        merged.xcode = edited.xcode;
        merged.container = edited.container;
        merged.scheme = edited.scheme;
        merged.destination = edited.destination;
        merged.buildConfiguration = edited.buildConfiguration;
    }
    takeIfEdited(merged.inheritsSchemeLaunchSettings,
                 edited.inheritsSchemeLaunchSettings,
                 baseline.inheritsSchemeLaunchSettings);
    takeIfEdited(merged.additionalLaunchArguments,
                 edited.additionalLaunchArguments,
                 baseline.additionalLaunchArguments);
    takeIfEdited(merged.environmentOverrides,
                 edited.environmentOverrides,
                 baseline.environmentOverrides);
    takeIfEdited(merged.allowProvisioningUpdates,
                 edited.allowProvisioningUpdates,
                 baseline.allowProvisioningUpdates);
    takeIfEdited(merged.uninstallSimulatorAppBeforeRun,
                 edited.uninstallSimulatorAppBeforeRun,
                 baseline.uninstallSimulatorAppBeforeRun);
    // The timestamp always comes from the edit, whether or not anything was taken from it.
    merged.updatedAt = edited.updatedAt;
    return merged;
}
