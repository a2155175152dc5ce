/*
 * Converts the store's snapshot to and from the JSON object of the configurations file, and finds
 * the active configuration. fromJson reads version, configurations, active id and invalidations in
 * that order and stops at the first error, passing on the error from the Json helpers or
 * RunnerConfiguration::fromJson. An absent or null key gives its empty default. toJson writes
 * every configuration in list order and every invalidation through toWireText, the reverse of the
 * parsing used when reading.
 */
#include "ConfigurationStoreSnapshot.h"

#include "Models/JsonReading.h"
#include "Models/JsonWriting.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// Undefined covers a missing key, and null is treated the same, so a stored null reads as absent.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// A present value that is not an array is rejected by requiredArray. A non-object element or an
// unreadable configuration rejects the whole list.
JsonResult<ConfigurationList> readConfigurations(const QJsonObject &object)
{
    const QString key = QStringLiteral("configurations");
    if (isAbsent(object.value(key)))
        return ConfigurationList();
    auto array = Json::requiredArray(object, key);
    if (!array)
        return std::unexpected(array.error());
    ConfigurationList configurations;
    configurations.reserve(array->size());
    for (const QJsonValue &element : std::as_const(*array)) {
        if (!element.isObject())
            return std::unexpected(JsonDecodingError{JsonDecodingError::Kind::wrongType,
                                                     key,
                                                     QStringLiteral("an array of objects")});
        auto configuration = RunnerConfiguration::fromJson(element.toObject());
        if (!configuration)
            return std::unexpected(configuration.error());
        configurations.append(std::move(*configuration));
    }
    return configurations;
}

// Keys are kept as stored. Each value must parse as a known kind, otherwise the error quotes the
// unknown text.
JsonResult<QMap<QString, SimulatorDestinationInvalidationKind>> readInvalidations(
        const QJsonObject &object)
{
    const QString key = QStringLiteral("simulatorDestinationInvalidations");
    QMap<QString, SimulatorDestinationInvalidationKind> invalidations;
    if (isAbsent(object.value(key)))
        return invalidations;
    auto texts = Json::requiredStringMap(object, key);
    if (!texts)
        return std::unexpected(texts.error());
    for (auto it = texts->constBegin(); it != texts->constEnd(); ++it) {
        const auto kind = parseSimulatorDestinationInvalidationKind(it.value());
        if (!kind)
            return std::unexpected(
                    JsonDecodingError{JsonDecodingError::Kind::invalidValue,
                                      key,
                                      QStringLiteral("unknown kind \"%1\"").arg(it.value())});
        invalidations.insert(it.key(), *kind);
    }
    return invalidations;
}

} // namespace

// A linear search for the first id match. An id that names no configuration also gives nullptr, so
// callers cannot tell it apart from nothing active.
const RunnerConfiguration *ConfigurationStoreSnapshot::activeConfiguration() const
{
    if (!activeConfigurationID)
        return nullptr;
    const auto it = std::find_if(
            configurations.cbegin(), configurations.cend(), [&](const RunnerConfiguration &c) {
                return c.id == *activeConfigurationID;
            });
    return it == configurations.cend() ? nullptr : &*it;
}

// The version written is whatever the field holds.
QJsonObject ConfigurationStoreSnapshot::toJson() const
{
    QJsonArray array;
    for (const RunnerConfiguration &configuration : configurations)
        array.append(configuration.toJson());
    QJsonObject invalidations;
    for (auto it = simulatorDestinationInvalidations.constBegin();
         it != simulatorDestinationInvalidations.constEnd();
         ++it)
        invalidations.insert(it.key(), toWireText(it.value()));
    QJsonObject object{
            {QStringLiteral("version"), version},
            {QStringLiteral("configurations"), array},
            {QStringLiteral("simulatorDestinationInvalidations"), invalidations},
    };
    Json::insertOptional(object, QStringLiteral("activeConfigurationID"), activeConfigurationID);
    return object;
}

JsonResult<ConfigurationStoreSnapshot> ConfigurationStoreSnapshot::fromJson(
        const QJsonObject &object)
{
    ConfigurationStoreSnapshot snapshot;
    auto version = Json::optionalInteger(object, QStringLiteral("version"));
    if (!version)
        return std::unexpected(version.error());
    // An absent version reads as 1. A value beyond int range is clamped instead of rejected, so
    // 5000000000 becomes INT_MAX.
    snapshot.version = static_cast<int>(std::clamp<qint64>(version->value_or(1), INT_MIN, INT_MAX));
    auto configurations = readConfigurations(object);
    if (!configurations)
        return std::unexpected(configurations.error());
    snapshot.configurations = std::move(*configurations);
    auto active = Json::optionalUuid(object, QStringLiteral("activeConfigurationID"));
    if (!active)
        return std::unexpected(active.error());
    // Accepted as stored, even when no configuration has that id.
    snapshot.activeConfigurationID = *active;
    auto invalidations = readInvalidations(object);
    if (!invalidations)
        return std::unexpected(invalidations.error());
    snapshot.simulatorDestinationInvalidations = std::move(*invalidations);
    return snapshot;
}
