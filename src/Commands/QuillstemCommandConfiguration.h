#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/RunnerConfiguration.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One saved configuration flattened into plain fields. Not carried: the simulator-uninstall
// choice, the creation and update times, and the destination's other properties.
struct QuillstemCommandConfiguration
{
    QUuid id;
    QString name;
    bool isActive = false;
    QString xcodeName;
    QString xcodePath; // the application, not the developer directory
    QString projectPath;
    QString containerKind; // "project" or "workspace"
    QString scheme;
    QString destinationID; // the plain identifier, not the joined identity
    QString destinationName;
    QString destinationPlatform;
    QString buildConfiguration;
    bool inheritsSchemeLaunchSettings = false;
    QStringList launchArguments;
    QMap<QString, QString> environment;
    bool allowProvisioningUpdates = false;

    // activeConfigurationID: the store's active configuration, when it has one.
    static QuillstemCommandConfiguration from(const RunnerConfiguration &configuration,
                                              const std::optional<QUuid> &activeConfigurationID);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandConfiguration> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandConfiguration &) const = default;
};
