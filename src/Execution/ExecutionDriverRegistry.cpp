/*
 * Maps each execution mode to the driver built from the given list, and reports a mode with no
 * driver as an error.
 */
#include "ExecutionDriverRegistry.h"

ExecutionDriverRegistry::ExecutionDriverRegistry(
        const QList<std::shared_ptr<ExecutionDriver>> &drivers)
{
    for (const std::shared_ptr<ExecutionDriver> &driver : drivers) {
        // Null entries are skipped, and insert replaces any earlier driver of the same mode.
        if (driver)
            m_drivers.insert(driver->mode(), driver);
    }
}

std::expected<std::shared_ptr<ExecutionDriver>, ExecutionDriverRegistryError>
ExecutionDriverRegistry::driver(ExecutionMode mode) const
{
    // For a mode that is missing, value() returns an empty pointer, which is turned into the
    // unavailable error.
    const std::shared_ptr<ExecutionDriver> found = m_drivers.value(mode);
    if (!found)
        return std::unexpected(ExecutionDriverRegistryError::unavailable(mode));
    return found;
}
