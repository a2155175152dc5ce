/*
 * Converts a simulator runtime into the command's record and carries it to and from JSON. Every
 * field is required in both directions.
 */
#include "QuillstemCommandSimulatorRuntime.h"

#include "Commands/CommandJson.h"

using namespace Qt::StringLiterals;

QuillstemCommandSimulatorRuntime QuillstemCommandSimulatorRuntime::from(
        const SimulatorRuntime &runtime)
{
    // The list of supported device type identifiers is copied in its listing order.
    return {.identifier = runtime.identifier,
            .name = runtime.name,
            .platform = runtime.platform,
            .version = runtime.version,
            .isAvailable = runtime.isAvailable,
            .supportedDeviceTypeIdentifiers = runtime.supportedDeviceTypeIdentifiers};
}

QJsonObject QuillstemCommandSimulatorRuntime::toJson() const
{
    // The identifier list is written as an array even when empty, and isAvailable is written even
    // when false.
    return QJsonObject{
            {u"identifier"_s, identifier},
            {u"name"_s, name},
            {u"platform"_s, platform},
            {u"version"_s, version},
            {u"isAvailable"_s, isAvailable},
            {u"supportedDeviceTypeIdentifiers"_s,
             CommandJson::array(supportedDeviceTypeIdentifiers)},
    };
}

JsonResult<QuillstemCommandSimulatorRuntime> QuillstemCommandSimulatorRuntime::fromJson(
        const QJsonObject &object)
{
    CommandJsonReader read(object);
    // finish turns the reader's state into either the runtime or an error.
    QuillstemCommandSimulatorRuntime runtime{
            .identifier = read.string(u"identifier"_s),
            .name = read.string(u"name"_s),
            .platform = read.string(u"platform"_s),
            .version = read.string(u"version"_s),
            .isAvailable = read.boolean(u"isAvailable"_s),
            .supportedDeviceTypeIdentifiers = read.stringList(u"supportedDeviceTypeIdentifiers"_s),
    };
    return read.finish(std::move(runtime));
}
