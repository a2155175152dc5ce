/*
 * Creates, writes, reads and decodes the single request form that every command uses, and words
 * the failure a client sees when a message is not a request. forCommand fills only the version,
 * two fresh identifiers and the command. toJson always writes the six required keys and adds each
 * option only when it is set. fromJson reads the same keys, the six with plain reads and the rest
 * with optional ones; decode first parses the bytes as an object. decodingFailureMessage folds the
 * reader's description into one sentence.
 */
#include "QuillstemCommandRequest.h"

#include "Commands/CommandJson.h"
#include "Models/JsonTextForms.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

QuillstemCommandRequest QuillstemCommandRequest::forCommand(QuillstemCommandName command)
{
    QuillstemCommandRequest request;
    // Both identifiers are drawn afresh on each call, so two requests made for the same command
    // still differ in id and invocationID.
    request.id = QUuid::createUuid();
    request.invocationID = QUuid::createUuid();
    request.command = command;
    return request;
}

QJsonObject QuillstemCommandRequest::toJson() const
{
    // launchArguments and environment are written even when empty, because fromJson reads them
    // with plain, required reads.
    QJsonObject object{
            {u"protocolVersion"_s, protocolVersion},
            {u"id"_s, Json::formatUuid(id)},
            {u"invocationID"_s, Json::formatUuid(invocationID)},
            {u"command"_s, toWireText(command)},
            {u"launchArguments"_s, CommandJson::array(launchArguments)},
            {u"environment"_s, Json::fromStringMap(environment)},
    };
    // The order of these inserts has no effect on the wire form, since QJsonObject keeps its keys
    // sorted. Each option appears only when set.
    Json::insertOptional(object, u"configurationReference"_s, configurationReference);
    // operation is an enumeration, so it is written as its word here rather than through
    // insertOptional.
    if (operation)
        object.insert(u"operation"_s, toWireText(*operation));
    Json::insertOptional(object, u"projectPath"_s, projectPath);
    Json::insertOptional(object, u"xcodeReference"_s, xcodeReference);
    Json::insertOptional(object, u"scheme"_s, scheme);
    Json::insertOptional(object, u"destinationReference"_s, destinationReference);
    Json::insertOptional(object, u"configurationName"_s, configurationName);
    Json::insertOptional(object, u"buildConfiguration"_s, buildConfiguration);
    Json::insertOptional(object, u"simulatorName"_s, simulatorName);
    Json::insertOptional(object, u"simulatorRuntimeReference"_s, simulatorRuntimeReference);
    Json::insertOptional(object, u"simulatorDeviceTypeReference"_s, simulatorDeviceTypeReference);
    Json::insertOptional(object, u"simulatorSourceIdentifier"_s, simulatorSourceIdentifier);
    Json::insertOptional(object, u"inheritsSchemeLaunchSettings"_s, inheritsSchemeLaunchSettings);
    Json::insertOptional(object, u"allowProvisioningUpdates"_s, allowProvisioningUpdates);
    Json::insertOptional(object, u"makeActive"_s, makeActive);
    Json::insertOptional(object, u"confirmed"_s, confirmed);
    Json::insertOptional(object, u"logOffset"_s, logOffset);
    Json::insertOptional(object, u"logGeneration"_s, logGeneration);
    Json::insertOptional(object, u"operationID"_s, operationID);
    Json::insertOptional(object, u"operationLimit"_s, operationLimit);
    Json::insertOptional(object, u"activeStatusOnly"_s, activeStatusOnly);
    Json::insertOptional(object, u"logOperationID"_s, logOperationID);
    Json::insertOptional(object, u"logTailLineCount"_s, logTailLineCount);
    Json::insertOptional(object, u"logStage"_s, logStage);
    Json::insertOptional(object, u"logErrorsOnly"_s, logErrorsOnly);
    Json::insertOptional(object, u"logSummaryOnly"_s, logSummaryOnly);
    return object;
}

JsonResult<QuillstemCommandRequest> QuillstemCommandRequest::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    // The six required keys use plain reads and every option uses an optional read. The reads run
    // in the order written, since a braced initializer evaluates its elements left to right.
    QuillstemCommandRequest request{
            .protocolVersion = read.integer(u"protocolVersion"_s),
            .id = read.uuid(u"id"_s),
            .invocationID = read.uuid(u"invocationID"_s),
            .command = read.enumeration(u"command"_s, &commandNameFromWireText),
            .configurationReference = read.optionalString(u"configurationReference"_s),
            .operation = read.optionalEnumeration(u"operation"_s, &requestedOperationFromWireText),
            .projectPath = read.optionalString(u"projectPath"_s),
            .xcodeReference = read.optionalString(u"xcodeReference"_s),
            .scheme = read.optionalString(u"scheme"_s),
            .destinationReference = read.optionalString(u"destinationReference"_s),
            .configurationName = read.optionalString(u"configurationName"_s),
            .buildConfiguration = read.optionalString(u"buildConfiguration"_s),
            .simulatorName = read.optionalString(u"simulatorName"_s),
            .simulatorRuntimeReference = read.optionalString(u"simulatorRuntimeReference"_s),
            .simulatorDeviceTypeReference = read.optionalString(u"simulatorDeviceTypeReference"_s),
            .simulatorSourceIdentifier = read.optionalString(u"simulatorSourceIdentifier"_s),
            .inheritsSchemeLaunchSettings = read.optionalBoolean(u"inheritsSchemeLaunchSettings"_s),
            .launchArguments = read.stringList(u"launchArguments"_s),
            .environment = read.stringMap(u"environment"_s),
            .allowProvisioningUpdates = read.optionalBoolean(u"allowProvisioningUpdates"_s),
            .makeActive = read.optionalBoolean(u"makeActive"_s),
            .confirmed = read.optionalBoolean(u"confirmed"_s),
            .logOffset = read.optionalInteger(u"logOffset"_s),
            .logGeneration = read.optionalUuid(u"logGeneration"_s),
            .operationID = read.optionalUuid(u"operationID"_s),
            .operationLimit = read.optionalInteger(u"operationLimit"_s),
            .activeStatusOnly = read.optionalBoolean(u"activeStatusOnly"_s),
            .logOperationID = read.optionalUuid(u"logOperationID"_s),
            .logTailLineCount = read.optionalInteger(u"logTailLineCount"_s),
            .logStage = read.optionalString(u"logStage"_s),
            .logErrorsOnly = read.optionalBoolean(u"logErrorsOnly"_s),
            .logSummaryOnly = read.optionalBoolean(u"logSummaryOnly"_s),
    };
    return read.finish(std::move(request));
}

JsonResult<QuillstemCommandRequest> QuillstemCommandRequest::decode(const QByteArray &message)
{
    // A message that is not a JSON object fails before any key is read, and the parser's own error
    // is passed on unchanged.
    const auto object = Json::parseObject(message);
    if (!object)
        return std::unexpected(object.error());
    return fromJson(*object);
}

QString QuillstemCommandRequest::decodingFailureMessage(const JsonDecodingError &error)
{
    // The reader's own sentence, folded into ours so that the client reads one sentence.
    QString reason = error.description();
    // For example, "Expected a string." becomes "expected a string", and the result reads "…as a
    // command request: expected a string."
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    // An empty description has no first letter to lower, so it is guarded. The sentence then ends
    // in a colon followed by a period.
    if (!reason.isEmpty())
        reason[0] = reason.at(0).toLower();
    return u"Quillstem could not read the message as a command request: %1."_s.arg(reason);
}
