#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/RunnerOperationConfigurationSnapshot.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

// The configuration as it stood when an operation started. Its keys are eleven of those of a
// saved configuration's record, with the same meanings, so a reader may treat them alike.
struct QuillstemCommandOperationConfiguration
{
    QUuid id;
    QString name;
    QString xcodeName;
    QString xcodePath;
    QString projectPath;
    QString containerKind;
    QString scheme;
    QString destinationID;
    QString destinationName;
    QString destinationPlatform;
    QString buildConfiguration;

    static QuillstemCommandOperationConfiguration from(
            const RunnerOperationConfigurationSnapshot &snapshot);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandOperationConfiguration> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandOperationConfiguration &) const = default;
};
