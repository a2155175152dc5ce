#pragma once

#include "Commands/SimulatorCommandContext.h"
#include "Models/SimulatorDevice.h"

#include <QString>

// Everything a cloning needs once the request has been checked and resolved; nothing has been
// cloned yet.
struct PreparedSimulatorClone
{
    SimulatorCommandContext context;
    // Trimmed, never empty.
    QString name;
    // The available simulator to copy, as the listing showed it.
    SimulatorDevice source;

    bool operator==(const PreparedSimulatorClone &) const = default;
};
