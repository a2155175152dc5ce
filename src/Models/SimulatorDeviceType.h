#pragma once

#include <QString>

#include <optional>

// One hardware model that can be simulated.
struct SimulatorDeviceType
{
    QString identifier;
    QString name;
    // As simctl reports it; the words "iphone", "ipad", "tv", "watch", ... in it, in any
    // letter case, tell the platform and the symbol.
    QString productFamily;
    std::optional<QString> minRuntimeVersion;
    std::optional<QString> maxRuntimeVersion;

    QString id() const { return identifier; }

    bool operator==(const SimulatorDeviceType &) const = default;
};
