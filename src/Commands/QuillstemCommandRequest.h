#pragma once

#include "Commands/QuillstemCommandName.h"
#include "Commands/QuillstemRequestedOperation.h"
#include "Models/JsonDecodingError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One request per connection: every selector or option any command may need, of which each
// command reads only its own. Six keys are required on the wire, launchArguments and environment
// among them even for commands that never read them.
struct QuillstemCommandRequest
{
    // The protocol this form belongs to; the server and the command service refuse others.
    static constexpr qint64 currentProtocolVersion = 4;

    qint64 protocolVersion = currentProtocolVersion;
    QUuid id;
    QUuid invocationID;
    QuillstemCommandName command = QuillstemCommandName::ping;
    std::optional<QString> configurationReference;
    std::optional<QuillstemRequestedOperation> operation;
    std::optional<QString> projectPath;
    std::optional<QString> xcodeReference;
    std::optional<QString> scheme;
    std::optional<QString> destinationReference;
    std::optional<QString> configurationName;
    std::optional<QString> buildConfiguration;
    std::optional<QString> simulatorName;
    std::optional<QString> simulatorRuntimeReference;
    std::optional<QString> simulatorDeviceTypeReference;
    std::optional<QString> simulatorSourceIdentifier;
    std::optional<bool> inheritsSchemeLaunchSettings;
    QStringList launchArguments;
    QMap<QString, QString> environment;
    std::optional<bool> allowProvisioningUpdates;
    std::optional<bool> makeActive;
    std::optional<bool> confirmed;
    std::optional<qint64> logOffset;
    std::optional<QUuid> logGeneration;
    std::optional<QUuid> operationID;
    std::optional<qint64> operationLimit;
    std::optional<bool> activeStatusOnly;
    std::optional<QUuid> logOperationID;
    std::optional<qint64> logTailLineCount;
    std::optional<QString> logStage;
    std::optional<bool> logErrorsOnly;
    std::optional<bool> logSummaryOnly;

    // Version 4, two fresh random identifiers, empty lists and every option absent.
    static QuillstemCommandRequest forCommand(QuillstemCommandName command);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandRequest> fromJson(const QJsonObject &object);
    // The bytes of one message, without its line feed.
    static JsonResult<QuillstemCommandRequest> decode(const QByteArray &message);
    // The one sentence a client reads when its message was not a request.
    static QString decodingFailureMessage(const JsonDecodingError &error);

    bool operator==(const QuillstemCommandRequest &) const = default;
};
