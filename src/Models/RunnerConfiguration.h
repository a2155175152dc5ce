#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/ProjectContainer.h"
#include "Models/RunDestination.h"
#include "Models/XcodeInstallation.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

// One saved run configuration: everything needed to build a scheme and run its product on one
// destination with one set of launch options. Changing a configuration means saving a new value
// with the same id.
struct RunnerConfiguration
{
    // The identity; never changes once created, and names the configuration's derived data.
    QUuid id;
    QString name;
    XcodeInstallation xcode;
    ProjectContainer container;
    QString scheme;
    RunDestination destination;
    QString buildConfiguration;
    // Start from the scheme's own launch arguments and environment before adding ours.
    bool inheritsSchemeLaunchSettings = false;
    QStringList additionalLaunchArguments;
    // May hold any name, even one no child could be given: the places that pass the
    // environment on refuse those, this value only carries them.
    QMap<QString, QString> environmentOverrides;
    // Honoured for device destinations only.
    bool allowProvisioningUpdates = false;
    // Meaningful for simulator destinations only; reading a file clears it for any other.
    bool uninstallSimulatorAppBeforeRun = false;
    QDateTime createdAt;
    QDateTime updatedAt;

    // "iPhone 16 · Debug", or "iPhone 16 · Unavailable" when the destination cannot run.
    QString destinationSummary() const;

    // All fourteen keys, dates in whole seconds.
    QJsonObject toJson() const;
    // Thirteen keys are required; an error inside a nested value names it as "xcode.version".
    static JsonResult<RunnerConfiguration> fromJson(const QJsonObject &object);

    bool operator==(const RunnerConfiguration &) const = default;
};

size_t qHash(const RunnerConfiguration &configuration, size_t seed = 0) noexcept;
