/*
 * Derives what the run control offers for the selected saved configuration from the coordinator's
 * activity and active operation.
 */
#include "ViewModels/Configuration/ConfigurationRunControlState.h"

std::optional<ConfigurationRunControlState> ConfigurationRunControlState::derive(
        const std::optional<QUuid> &selectedSavedConfigurationID,
        const RunnerActivity &activity,
        const std::optional<RunnerOperation> &activeOperation)
{
    if (!selectedSavedConfigurationID)
        return std::nullopt;
    // Idle offers Run regardless of any operation.
    if (!activity.isBusy())
        return run();
    // Busy with this configuration: stopping, else Stop with the operation's id.
    if (activeOperation && activeOperation->configurationID == *selectedSavedConfigurationID) {
        if (activity.kind() == RunnerActivity::Kind::stopping)
            return stopping();
        return stop(activeOperation->id);
    }
    // Busy elsewhere, or busy with no operation, blocks.
    return blocked(activeOperation ? activeOperation->configurationName
                                   : QStringLiteral("another configuration"));
}
