#pragma once

#include "ExecutionMode.h"

#include <QString>

// Asking for a mode that no driver serves.
struct ExecutionDriverRegistryError
{
    enum class Kind {
        // No driver is registered for `mode`.
        unavailable,
    };

    Kind kind = Kind::unavailable;
    ExecutionMode mode = ExecutionMode::run;

    static ExecutionDriverRegistryError unavailable(ExecutionMode mode)
    {
        return {Kind::unavailable, mode};
    }

    QString description() const;

    bool operator==(const ExecutionDriverRegistryError &) const = default;
};
