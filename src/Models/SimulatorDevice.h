#pragma once

#include <QString>

#include <optional>

// One simulator device of an Xcode installation. Its UDID is also the identifier of its run
// destination.
struct SimulatorDevice
{
    QString udid;
    QString name;
    // "Booted", "Shutdown" and so on, kept verbatim.
    QString state;
    QString runtimeIdentifier;
    // The runtime's identifier stands here when the runtime is not in the catalog.
    QString runtimeName;
    std::optional<QString> deviceTypeIdentifier;
    // Known only when the device type is in the catalog.
    std::optional<QString> deviceTypeName;
    std::optional<QString> productFamily;
    bool isAvailable = false;
    // Bytes in the device's data folder.
    std::optional<qint64> dataPathSize;

    QString id() const { return udid; }
    // Device type and runtime names, the empty ones left out, joined by " · ".
    QString subtitle() const;
    // From the product family, the device type name and the device's own name; "iphone" when
    // none of them is recognised.
    QString symbolName() const;

    bool operator==(const SimulatorDevice &) const = default;
};
