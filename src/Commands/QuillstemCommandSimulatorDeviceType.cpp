/*
 * Converts a simulator device type into the command's record and carries it to and from JSON. The
 * identifier, name and product family are required, and the two runtime version bounds are
 * optional.
 */
#include "QuillstemCommandSimulatorDeviceType.h"

#include "Commands/CommandJson.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

QuillstemCommandSimulatorDeviceType QuillstemCommandSimulatorDeviceType::from(
        const SimulatorDeviceType &deviceType)
{
    // A direct copy; the version bounds stay absent when the source lacks them.
    return {.identifier = deviceType.identifier,
            .name = deviceType.name,
            .productFamily = deviceType.productFamily,
            .minRuntimeVersion = deviceType.minRuntimeVersion,
            .maxRuntimeVersion = deviceType.maxRuntimeVersion};
}

QJsonObject QuillstemCommandSimulatorDeviceType::toJson() const
{
    // The three required strings are written even when empty; each bound is written only when
    // present.
    QJsonObject object{
            {u"identifier"_s, identifier},
            {u"name"_s, name},
            {u"productFamily"_s, productFamily},
    };
    Json::insertOptional(object, u"minRuntimeVersion"_s, minRuntimeVersion);
    Json::insertOptional(object, u"maxRuntimeVersion"_s, maxRuntimeVersion);
    return object;
}

JsonResult<QuillstemCommandSimulatorDeviceType> QuillstemCommandSimulatorDeviceType::fromJson(
        const QJsonObject &object)
{
    CommandJsonReader read(object);
    // finish turns the reader's state into either the device type or an error.
    QuillstemCommandSimulatorDeviceType deviceType{
            .identifier = read.string(u"identifier"_s),
            .name = read.string(u"name"_s),
            .productFamily = read.string(u"productFamily"_s),
            .minRuntimeVersion = read.optionalString(u"minRuntimeVersion"_s),
            .maxRuntimeVersion = read.optionalString(u"maxRuntimeVersion"_s),
    };
    return read.finish(std::move(deviceType));
}
