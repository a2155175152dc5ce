/*
 * Finds an already stored configuration that matches a new request, but only while the store still
 * has unwritten changes.
 */
#include "UnwrittenConfiguration.h"

#include "Services/ConfigurationStore.h"

namespace UnwrittenConfiguration {

std::optional<RunnerConfiguration> matching(ConfigurationStore &store,
                                            const RunnerConfiguration &configuration)
{
    if (!store.hasPendingPersistence())
        return std::nullopt;
    const ConfigurationStore::Snapshot &snapshot = store.snapshot();
    // Compared as the store would keep it.
    const RunnerConfiguration asked = ConfigurationStore::applyingInvalidations(
            configuration, snapshot.simulatorDestinationInvalidations);
    for (const RunnerConfiguration &stored : snapshot.configurations) {
        // The request takes over each stored entry's id and dates, so equality compares only the
        // other fields; the first stored match is returned.
        RunnerConfiguration candidate = asked;
        candidate.id = stored.id;
        candidate.createdAt = stored.createdAt;
        candidate.updatedAt = stored.updatedAt;
        if (candidate == stored)
            return stored;
    }
    return std::nullopt;
}

} // namespace UnwrittenConfiguration
