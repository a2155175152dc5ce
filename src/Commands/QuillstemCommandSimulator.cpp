/*
 * Converts a simulator device into the command's simulator record and carries that record to and
 * from JSON. from copies each SimulatorDevice field one to one. toJson writes the four required
 * strings every time and the six optional fields through insertOptional. fromJson reads the same
 * keys back with CommandJsonReader, and finish turns the reader's state into either the record or
 * an error.
 */
#include "QuillstemCommandSimulator.h"

#include "Commands/CommandJson.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

// A plain field-for-field copy; the optional members take whatever the device holds.
QuillstemCommandSimulator QuillstemCommandSimulator::from(const SimulatorDevice &device)
{
    return {.udid = device.udid,
            .name = device.name,
            .state = device.state,
            .runtimeIdentifier = device.runtimeIdentifier,
            .runtimeName = device.runtimeName,
            .deviceTypeIdentifier = device.deviceTypeIdentifier,
            .deviceTypeName = device.deviceTypeName,
            .productFamily = device.productFamily,
            .isAvailable = device.isAvailable,
            .dataPathSize = device.dataPathSize};
}

QJsonObject QuillstemCommandSimulator::toJson() const
{
    // These four keys are written even when their strings are empty, and fromJson reads them as
    // required.
    QJsonObject object{
            {u"udid"_s, udid},
            {u"name"_s, name},
            {u"runtimeIdentifier"_s, runtimeIdentifier},
            {u"runtimeName"_s, runtimeName},
    };
    // Optional members go through insertOptional, matching the optional reads in fromJson.
    Json::insertOptional(object, u"state"_s, state);
    Json::insertOptional(object, u"deviceTypeIdentifier"_s, deviceTypeIdentifier);
    Json::insertOptional(object, u"deviceTypeName"_s, deviceTypeName);
    Json::insertOptional(object, u"productFamily"_s, productFamily);
    Json::insertOptional(object, u"isAvailable"_s, isAvailable);
    Json::insertOptional(object, u"dataPathSize"_s, dataPathSize);
    return object;
}

JsonResult<QuillstemCommandSimulator> QuillstemCommandSimulator::fromJson(const QJsonObject &object)
{
    // Each field is read into the initializer below without stopping at a bad key; finish then
    // decides whether the whole object succeeded.
    CommandJsonReader read(object);
    QuillstemCommandSimulator simulator{
            .udid = read.string(u"udid"_s),
            .name = read.string(u"name"_s),
            .state = read.optionalString(u"state"_s),
            .runtimeIdentifier = read.string(u"runtimeIdentifier"_s),
            .runtimeName = read.string(u"runtimeName"_s),
            .deviceTypeIdentifier = read.optionalString(u"deviceTypeIdentifier"_s),
            .deviceTypeName = read.optionalString(u"deviceTypeName"_s),
            .productFamily = read.optionalString(u"productFamily"_s),
            .isAvailable = read.optionalBoolean(u"isAvailable"_s),
            .dataPathSize = read.optionalInteger(u"dataPathSize"_s),
    };
    return read.finish(std::move(simulator));
}
