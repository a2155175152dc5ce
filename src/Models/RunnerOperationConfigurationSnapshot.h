#pragma once

#include "Models/JsonDecodingError.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

struct RunnerConfiguration;

// A configuration reduced to texts and frozen when an operation's record is made, so that the
// history still says what ran after the configuration was edited or deleted.
struct RunnerOperationConfigurationSnapshot
{
    QUuid id;
    QString name;
    QString xcodeName;
    QString xcodePath;
    QString projectPath;
    QString containerKind; // "workspace" or "project"
    QString scheme;
    QString destinationID;
    QString destinationName;
    QString destinationPlatform;
    QString buildConfiguration;

    static RunnerOperationConfigurationSnapshot of(const RunnerConfiguration &configuration);

    QJsonObject toJson() const;
    static JsonResult<RunnerOperationConfigurationSnapshot> fromJson(const QJsonObject &object);

    bool operator==(const RunnerOperationConfigurationSnapshot &) const = default;
};
