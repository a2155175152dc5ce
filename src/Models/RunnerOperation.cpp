/*
 * Converts an operation's identity to a JSON object and back. The kind travels as its wire text,
 * the ids and start time through the shared text forms, and decoding stops at the first missing or
 * unreadable key, returning that key's error.
 */
#include "RunnerOperation.h"

#include "Models/JsonTextForms.h"

QJsonObject RunnerOperation::toJson() const
{
    return QJsonObject{
            {QStringLiteral("id"), Json::formatUuid(id)},
            {QStringLiteral("kind"), toWireText(kind)},
            {QStringLiteral("configurationID"), Json::formatUuid(configurationID)},
            {QStringLiteral("configurationName"), configurationName},
            {QStringLiteral("startedAt"), Json::formatDate(startedAt)},
            {QStringLiteral("trustConfirmationBypassed"), trustConfirmationBypassed},
    };
}

JsonResult<RunnerOperation> RunnerOperation::fromJson(const QJsonObject &object)
{
    auto id = Json::requiredUuid(object, QStringLiteral("id"));
    if (!id)
        return std::unexpected(id.error());
    // Any text other than exactly "build" or "run" fails as an invalid value under the key "kind".
    auto kind = Json::requiredEnum(object, QStringLiteral("kind"), &parseRunnerWorkflowKind);
    if (!kind)
        return std::unexpected(kind.error());
    auto configurationID = Json::requiredUuid(object, QStringLiteral("configurationID"));
    if (!configurationID)
        return std::unexpected(configurationID.error());
    auto configurationName = Json::requiredString(object, QStringLiteral("configurationName"));
    if (!configurationName)
        return std::unexpected(configurationName.error());
    auto startedAt = Json::requiredDate(object, QStringLiteral("startedAt"));
    if (!startedAt)
        return std::unexpected(startedAt.error());
    auto bypassed = Json::requiredBool(object, QStringLiteral("trustConfirmationBypassed"));
    if (!bypassed)
        return std::unexpected(bypassed.error());
    // All six keys are required; unlike a configuration, nothing here is defaulted when read.
    return RunnerOperation{
            *id, *kind, *configurationID, std::move(*configurationName), *startedAt, *bypassed};
}
