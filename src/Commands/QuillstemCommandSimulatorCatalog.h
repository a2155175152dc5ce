/*
 * Declares the record that a simulator listing returns: the Xcode installation it was taken with,
 * plus its devices, runtimes and device types.
 */
#pragma once

#include "Commands/QuillstemCommandSimulator.h"
#include "Commands/QuillstemCommandSimulatorDeviceType.h"
#include "Commands/QuillstemCommandSimulatorRuntime.h"
#include "Commands/QuillstemCommandXcode.h"
#include "Models/JsonDecodingError.h"
#include "Models/SimulatorCatalog.h"
#include "Models/XcodeInstallation.h"

#include <QJsonObject>
#include <QList>

// Everything one simulator listing returned for one Xcode installation, unfiltered.
struct QuillstemCommandSimulatorCatalog
{
    // The installation whose tools produced this listing.
    QuillstemCommandXcode xcode;
    QList<QuillstemCommandSimulator> devices;
    QList<QuillstemCommandSimulatorRuntime> runtimes;
    QList<QuillstemCommandSimulatorDeviceType> deviceTypes;

    // The whole listing, in its order, unfiltered.
    static QuillstemCommandSimulatorCatalog from(const XcodeInstallation &installation,
                                                 const SimulatorCatalog &catalog);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandSimulatorCatalog> fromJson(const QJsonObject &object);
    // Defaulted equality compares every member, and compares the lists element by element in
    // order.
    bool operator==(const QuillstemCommandSimulatorCatalog &) const = default;
};
