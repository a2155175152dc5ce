/*
 * Declares the command's form of a simulator device type, with optional runtime version bounds.
 */
#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/SimulatorDeviceType.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One simulator device type.
struct QuillstemCommandSimulatorDeviceType
{
    QString identifier;
    QString name;
    QString productFamily;
    // The lower and upper runtime versions this type works with, each absent when the listing gave
    // none.
    std::optional<QString> minRuntimeVersion;
    std::optional<QString> maxRuntimeVersion;

    static QuillstemCommandSimulatorDeviceType from(const SimulatorDeviceType &deviceType);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandSimulatorDeviceType> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandSimulatorDeviceType &) const = default;
};
