/*
 * Declares the command's form of a simulator runtime, with the device types it supports.
 */
#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/SimulatorRuntime.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// One simulator runtime and the device types it supports, in listing order.
struct QuillstemCommandSimulatorRuntime
{
    QString identifier;
    QString name;
    QString platform;
    QString version;
    // Defaults to false until a listing or fromJson sets it.
    bool isAvailable = false;
    QStringList supportedDeviceTypeIdentifiers;

    static QuillstemCommandSimulatorRuntime from(const SimulatorRuntime &runtime);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandSimulatorRuntime> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandSimulatorRuntime &) const = default;
};
