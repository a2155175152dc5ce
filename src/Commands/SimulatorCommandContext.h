#pragma once

#include "Models/RunnerConfiguration.h"
#include "Models/XcodeInstallation.h"

#include <optional>

// The one Xcode installation a simulator command lists or changes (simctl works on the simulator
// set of the developer directory it runs under), and the saved configuration it came from, if
// any. A configuration's installation is taken as stored, not looked up again.
struct SimulatorCommandContext
{
    XcodeInstallation xcode;
    std::optional<RunnerConfiguration> configuration;

    bool operator==(const SimulatorCommandContext &) const = default;
};
