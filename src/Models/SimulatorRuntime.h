#pragma once

#include <QString>
#include <QStringList>

// One installed simulator runtime (an operating-system image), as simctl reports it.
struct SimulatorRuntime
{
    QString identifier;
    QString name;
    // Matched without regard to letter case; "xros" and "visionos" are one platform.
    QString platform;
    // Dotted numbers.
    QString version;
    bool isAvailable = false;
    // Without duplicates, in plain code-point order, as the listing builds them.
    QStringList supportedDeviceTypeIdentifiers;

    QString id() const { return identifier; }

    bool operator==(const SimulatorRuntime &) const = default;
};
