#pragma once

#include "Models/JsonDecodingError.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The JSON object "simctl list -j" prints, read strictly: keys match exactly, unknown keys are
// ignored, an optional key holding null is absent, and a required key that is missing or null, or
// any listed key of the wrong JSON type, fails the whole listing. A listing that lies about one
// device is not trusted for the others.
struct SimulatorCatalogEnvelope
{
    struct RawDeviceType
    {
        QString identifier;
        QString name;
        QString productFamily;
        std::optional<QString> minRuntimeVersionString;
        std::optional<QString> maxRuntimeVersionString;
    };

    struct RawRuntime
    {
        QString identifier;
        QString name;
        QString platform;
        QString version;
        std::optional<bool> isAvailable;
        std::optional<QString> availabilityError;
        // Absent in the listings of older tools.
        std::optional<QList<RawDeviceType>> supportedDeviceTypes;
    };

    struct RawDevice
    {
        QString udid;
        QString name;
        QString state;
        std::optional<QString> deviceTypeIdentifier;
        std::optional<bool> isAvailable;
        std::optional<QString> availabilityError;
        std::optional<qint64> dataPathSize;
    };

    // Runtime identifier to the devices listed under it, in the tool's order.
    QMap<QString, QList<RawDevice>> devices;
    QList<RawDeviceType> deviceTypes;
    QList<RawRuntime> runtimes;

    static JsonResult<SimulatorCatalogEnvelope> fromJson(const QJsonObject &object);
    // The tool's whole standard output.
    static JsonResult<SimulatorCatalogEnvelope> parse(const QString &text);
};
