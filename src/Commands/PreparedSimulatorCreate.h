#pragma once

#include "Commands/SimulatorCommandContext.h"
#include "Models/SimulatorDeviceType.h"
#include "Models/SimulatorRuntime.h"

#include <QString>

// Everything a creation needs once the request has been checked and resolved; nothing has been
// created yet.
struct PreparedSimulatorCreate
{
    SimulatorCommandContext context;
    // Trimmed, never empty.
    QString name;
    SimulatorRuntime runtime;
    SimulatorDeviceType deviceType;

    bool operator==(const PreparedSimulatorCreate &) const = default;
};
