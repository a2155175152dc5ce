#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/SimulatorDevice.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One simulator. A catalog always fills "state" and "isAvailable"; a creation result that could
// not find the new simulator in a fresh listing leaves them and "dataPathSize" out.
struct QuillstemCommandSimulator
{
    QString udid;
    QString name;
    std::optional<QString> state;
    QString runtimeIdentifier;
    QString runtimeName;
    std::optional<QString> deviceTypeIdentifier;
    std::optional<QString> deviceTypeName;
    std::optional<QString> productFamily;
    std::optional<bool> isAvailable;
    std::optional<qint64> dataPathSize;

    // A simulator as a listing reports it: "state" and "isAvailable" always present.
    static QuillstemCommandSimulator from(const SimulatorDevice &device);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandSimulator> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandSimulator &) const = default;
};
