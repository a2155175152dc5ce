/*
 * Writes a completion as JSON with its operation nested as an object of its own, and reads it back
 * key by key, stopping at the first failure.
 */
#include "RunnerOperationCompletion.h"

#include "Models/JsonTextForms.h"

QJsonObject RunnerOperationCompletion::toJson() const
{
    return QJsonObject{
            {QStringLiteral("operation"), operation.toJson()},
            {QStringLiteral("outcome"), toWireText(outcome)},
            {QStringLiteral("message"), message},
            {QStringLiteral("completedAt"), Json::formatDate(completedAt)},
    };
}

JsonResult<RunnerOperationCompletion> RunnerOperationCompletion::fromJson(const QJsonObject &object)
{
    auto operationObject = Json::requiredObject(object, QStringLiteral("operation"));
    if (!operationObject)
        return std::unexpected(operationObject.error());
    // Errors from inside the nested operation are returned as they come, so their key is the inner
    // one, such as "kind", with no "operation." prefix.
    auto operation = RunnerOperation::fromJson(*operationObject);
    if (!operation)
        return std::unexpected(operation.error());
    auto outcome
            = Json::requiredEnum(object, QStringLiteral("outcome"), &parseRunnerOperationOutcome);
    if (!outcome)
        return std::unexpected(outcome.error());
    auto message = Json::requiredString(object, QStringLiteral("message"));
    if (!message)
        return std::unexpected(message.error());
    auto completedAt = Json::requiredDate(object, QStringLiteral("completedAt"));
    if (!completedAt)
        return std::unexpected(completedAt.error());
    return RunnerOperationCompletion{
            std::move(*operation), *outcome, std::move(*message), *completedAt};
}
