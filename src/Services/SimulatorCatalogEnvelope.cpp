/*
 * Reads the JSON object simctl prints into SimulatorCatalogEnvelope's plain lists, one typed field
 * at a time. fromJson looks up the three top-level keys and hands each array to objectArray with a
 * decoder for each element. Decoding stops at the first field that fails and returns a single
 * JsonDecodingError. That error's key grows through at() as it passes back out through each array
 * and object. parse only turns the text into an object before fromJson, and on failure no partial
 * envelope is returned.
 */
#include "SimulatorCatalogEnvelope.h"

#include "Models/JsonReading.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

using Envelope = SimulatorCatalogEnvelope;

// Errors name where in the listing they were found: "runtimes[2].version".
JsonDecodingError at(const QString &prefix, JsonDecodingError error)
{
    // Joining nests the paths as an error travels outward. A device type's error keyed "name"
    // becomes "supportedDeviceTypes[1].name" inside objectArray, then
    // "runtimes[0].supportedDeviceTypes[1].name" once the runtimes array adds its own place. An
    // error with no key of its own takes the prefix alone, with no trailing dot.
    error.key = error.key.isEmpty() ? prefix : prefix + u'.' + error.key;
    return error;
}

JsonDecodingError wrongType(const QString &key, const char *expected)
{
    return {JsonDecodingError::Kind::wrongType, key, QString::fromLatin1(expected)};
}

// Moves one typed read into `target`; its error, if it failed.
template<typename T>
std::optional<JsonDecodingError> read(T &target, JsonResult<T> result)
{
    // On failure `target` keeps its earlier value; every caller returns at once, so that value is
    // never used.
    if (!result)
        return result.error();
    target = std::move(*result);
    return std::nullopt;
}

JsonResult<Envelope::RawDeviceType> deviceTypeFromJson(const QJsonObject &object)
{
    Envelope::RawDeviceType type;
    // Fields are read in this order and the first failure ends the read, here and in the runtime
    // and device readers. An object with several bad fields therefore reports only the earliest
    // one.
    if (auto error
        = read(type.identifier, Json::requiredString(object, QStringLiteral("identifier"))))
        return std::unexpected(*error);
    if (auto error = read(type.name, Json::requiredString(object, QStringLiteral("name"))))
        return std::unexpected(*error);
    if (auto error
        = read(type.productFamily, Json::requiredString(object, QStringLiteral("productFamily"))))
        return std::unexpected(*error);
    if (auto error = read(type.minRuntimeVersionString,
                          Json::optionalString(object, QStringLiteral("minRuntimeVersionString"))))
        return std::unexpected(*error);
    if (auto error = read(type.maxRuntimeVersionString,
                          Json::optionalString(object, QStringLiteral("maxRuntimeVersionString"))))
        return std::unexpected(*error);
    return type;
}

// An array of objects, each read by `decode`; errors carry "key[index]".
template<typename T, typename Decode>
JsonResult<QList<T>> objectArray(const QJsonValue &value, const QString &key, Decode decode)
{
    // Top-level callers screen out missing and null values first. A null or other non-array value
    // under one runtime's key in "devices" still lands here and fails with that key.
    if (!value.isArray())
        return std::unexpected(wrongType(key, "an array"));
    const QJsonArray array = value.toArray();
    QList<T> result;
    result.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        // The place names the element, as "devices.<runtime>[0]", and is used both when the
        // element is not an object and as the prefix for any error inside it.
        const QString place = QStringLiteral("%1[%2]").arg(key).arg(index);
        const QJsonValue element = array.at(index);
        if (!element.isObject())
            return std::unexpected(wrongType(place, "an object"));
        auto decoded = decode(element.toObject());
        if (!decoded)
            return std::unexpected(at(place, decoded.error()));
        result.append(std::move(*decoded));
    }
    return result;
}

bool isAbsent(const QJsonValue &value)
{
    // QJsonObject::value returns undefined for a missing key. Treating JSON null the same way lets
    // a listing write null for an optional array without failing.
    return value.isUndefined() || value.isNull();
}

JsonResult<Envelope::RawRuntime> runtimeFromJson(const QJsonObject &object)
{
    Envelope::RawRuntime runtime;
    if (auto error
        = read(runtime.identifier, Json::requiredString(object, QStringLiteral("identifier"))))
        return std::unexpected(*error);
    if (auto error = read(runtime.name, Json::requiredString(object, QStringLiteral("name"))))
        return std::unexpected(*error);
    if (auto error
        = read(runtime.platform, Json::requiredString(object, QStringLiteral("platform"))))
        return std::unexpected(*error);
    if (auto error = read(runtime.version, Json::requiredString(object, QStringLiteral("version"))))
        return std::unexpected(*error);
    if (auto error
        = read(runtime.isAvailable, Json::optionalBool(object, QStringLiteral("isAvailable"))))
        return std::unexpected(*error);
    if (auto error = read(runtime.availabilityError,
                          Json::optionalString(object, QStringLiteral("availabilityError"))))
        return std::unexpected(*error);
    const QJsonValue supported = object.value(QLatin1StringView("supportedDeviceTypes"));
    // Absent or null leaves the optional empty, while [] gives an engaged empty list, so the
    // builder can tell a runtime that lists no device types from one that lists none at all.
    if (!isAbsent(supported)) {
        auto types = objectArray<Envelope::RawDeviceType>(
                supported, QStringLiteral("supportedDeviceTypes"), deviceTypeFromJson);
        if (!types)
            return std::unexpected(types.error());
        runtime.supportedDeviceTypes = std::move(*types);
    }
    return runtime;
}

JsonResult<Envelope::RawDevice> deviceFromJson(const QJsonObject &object)
{
    Envelope::RawDevice device;
    // Only udid, name and state are read as required; a device with no deviceTypeIdentifier or
    // dataPathSize still decodes.
    if (auto error = read(device.udid, Json::requiredString(object, QStringLiteral("udid"))))
        return std::unexpected(*error);
    if (auto error = read(device.name, Json::requiredString(object, QStringLiteral("name"))))
        return std::unexpected(*error);
    if (auto error = read(device.state, Json::requiredString(object, QStringLiteral("state"))))
        return std::unexpected(*error);
    if (auto error = read(device.deviceTypeIdentifier,
                          Json::optionalString(object, QStringLiteral("deviceTypeIdentifier"))))
        return std::unexpected(*error);
    if (auto error
        = read(device.isAvailable, Json::optionalBool(object, QStringLiteral("isAvailable"))))
        return std::unexpected(*error);
    if (auto error = read(device.availabilityError,
                          Json::optionalString(object, QStringLiteral("availabilityError"))))
        return std::unexpected(*error);
    if (auto error
        = read(device.dataPathSize, Json::optionalInteger(object, QStringLiteral("dataPathSize"))))
        return std::unexpected(*error);
    return device;
}

} // namespace

JsonResult<SimulatorCatalogEnvelope> SimulatorCatalogEnvelope::fromJson(const QJsonObject &object)
{
    SimulatorCatalogEnvelope envelope;

    // Each top-level key may be missing, leaving its collection empty, so an object with none of
    // them decodes to an empty envelope rather than an error.
    const QJsonValue devices = object.value(QLatin1StringView("devices"));
    if (!isAbsent(devices)) {
        if (!devices.isObject())
            return std::unexpected(wrongType(QStringLiteral("devices"), "an object"));
        const QJsonObject byRuntime = devices.toObject();
        // QMap keeps the lists sorted by runtime key rather than in JSON order, while each list
        // keeps the tool's device order. Error keys start with "devices." and the runtime key.
        for (auto it = byRuntime.begin(); it != byRuntime.end(); ++it) {
            auto list = objectArray<RawDevice>(
                    it.value(), QStringLiteral("devices.") + it.key(), deviceFromJson);
            if (!list)
                return std::unexpected(list.error());
            envelope.devices.insert(it.key(), std::move(*list));
        }
    }

    const QJsonValue deviceTypes = object.value(QLatin1StringView("devicetypes"));
    if (!isAbsent(deviceTypes)) {
        auto list = objectArray<RawDeviceType>(
                deviceTypes, QStringLiteral("devicetypes"), deviceTypeFromJson);
        if (!list)
            return std::unexpected(list.error());
        envelope.deviceTypes = std::move(*list);
    }

    const QJsonValue runtimes = object.value(QLatin1StringView("runtimes"));
    if (!isAbsent(runtimes)) {
        auto list = objectArray<RawRuntime>(runtimes, QStringLiteral("runtimes"), runtimeFromJson);
        if (!list)
            return std::unexpected(list.error());
        envelope.runtimes = std::move(*list);
    }
    return envelope;
}

JsonResult<SimulatorCatalogEnvelope> SimulatorCatalogEnvelope::parse(const QString &text)
{
    // An error from turning the text into an object is returned as it is, with no prefix added.
    const auto object = Json::parseObject(text.toUtf8());
    if (!object)
        return std::unexpected(object.error());
    return fromJson(*object);
}
