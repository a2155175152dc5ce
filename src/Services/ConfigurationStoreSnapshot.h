#pragma once

#include "Models/ConfigurationList.h"
#include "Models/JsonDecodingError.h"
#include "Models/RunnerConfiguration.h"
#include "Services/SimulatorDestinationInvalidationKind.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

// Everything the configuration store keeps, as one value: the form of "configurations.json".
struct ConfigurationStoreSnapshot
{
    static constexpr int currentVersion = 2;

    // Always 2 once loaded, whatever the file held, so the next write stores 2.
    int version = currentVersion;
    // In name order after every save; a loaded file keeps its own order.
    ConfigurationList configurations;
    std::optional<QUuid> activeConfigurationID;
    // Simulator identifier (UDID) to why it can no longer be used.
    QMap<QString, SimulatorDestinationInvalidationKind> simulatorDestinationInvalidations;

    // The first configuration with the active id; none when nothing is active.
    const RunnerConfiguration *activeConfiguration() const;

    // "activeConfigurationID" only when one is active; the invalidations always, also empty.
    QJsonObject toJson() const;
    // Missing or null keys read as version 1, no configurations, nothing active and no
    // invalidations; a present key of the wrong type, an unknown invalidation text or an
    // unreadable configuration makes the whole file unreadable.
    static JsonResult<ConfigurationStoreSnapshot> fromJson(const QJsonObject &object);

    bool operator==(const ConfigurationStoreSnapshot &) const = default;
};
