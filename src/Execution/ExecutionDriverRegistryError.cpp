/*
 * Gives the text shown to the user for a mode that has no driver, one message per mode.
 */
#include "ExecutionDriverRegistryError.h"

QString ExecutionDriverRegistryError::description() const
{
    switch (mode) {
    case ExecutionMode::run:
        return QStringLiteral("The application run driver is unavailable.");
    case ExecutionMode::debug:
        return QStringLiteral("Debugger execution is not available in this version of Quillstem.");
    }
    // Reached only for a value outside the enumerators, and yields an empty string.
    return {};
}
