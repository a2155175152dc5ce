#pragma once

#include "Models/RunDestination.h"
#include "Models/XcodeInstallation.h"

#include <QList>
#include <QString>

#include <optional>

// What the simulator manager opens for, taken from the configuration editor's selection: the
// selected installation, the platform the create sheet proposes a runtime of, and the simulator
// the first listing selects.
struct SimulatorManagerSubject
{
    XcodeInstallation xcode;
    std::optional<QString> preferredPlatform;
    std::optional<QString> initialDeviceIdentifier;

    // None without an installation. The selected destination decides when it is a simulator;
    // otherwise the first simulator the editor lists gives the platform.
    static std::optional<SimulatorManagerSubject> from(
            const std::optional<XcodeInstallation> &xcode,
            const QList<RunDestination> &destinations,
            const std::optional<RunDestination> &selectedDestination);

    bool operator==(const SimulatorManagerSubject &) const = default;
};
