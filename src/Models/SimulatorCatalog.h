#pragma once

#include "Models/SimulatorDevice.h"
#include "Models/SimulatorDeviceType.h"
#include "Models/SimulatorRuntime.h"

#include <QList>
#include <QString>

#include <optional>

// The simulators of one Xcode installation as one listing saw them: the devices, the device
// types and the runtimes, each in the order the listing built them. Never written to a file.
struct SimulatorCatalog
{
    // By runtime name, then device name.
    QList<SimulatorDevice> devices;
    // By product family, then name.
    QList<SimulatorDeviceType> deviceTypes;
    // One per identifier: by platform, newest version first, then identifier.
    QList<SimulatorRuntime> runtimes;

    // What is shown until the first listing arrives.
    static SimulatorCatalog empty() { return {}; }

    // The available runtimes, in catalog order.
    QList<SimulatorRuntime> availableRuntimes() const;
    // The device types the runtime with exactly this identifier lists, by product family and
    // then name in the standard order; none when no runtime has the identifier.
    QList<SimulatorDeviceType> deviceTypesSupportedByRuntime(
            const QString &runtimeIdentifier) const;
    // The first available runtime of the platform ("iOS", "iOS Simulator", "xrOS", ... in any
    // letter case), else the first available runtime; absent when none is available.
    std::optional<SimulatorRuntime> defaultRuntime(const std::optional<QString> &platform) const;

    // The same elements in the same order.
    bool operator==(const SimulatorCatalog &) const = default;
};
