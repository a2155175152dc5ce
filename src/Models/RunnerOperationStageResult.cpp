/*
 * Converts one stage result to and from JSON. Stage and outcome are always written as wire text,
 * and the four optional fields appear only when set. fromJson reads the keys in field order,
 * returns the first decoding error, and otherwise builds the result by aggregate initialisation in
 * member order, so that initialiser must follow any reordering of the struct's fields.
 */
#include "RunnerOperationStageResult.h"

#include "Models/JsonWriting.h"

QJsonObject RunnerOperationStageResult::toJson() const
{
    QJsonObject object{
            {QStringLiteral("stage"), toWireText(stage)},
            {QStringLiteral("outcome"), toWireText(outcome)},
    };
    Json::insertOptional(object, QStringLiteral("startedAt"), startedAt);
    Json::insertOptional(object, QStringLiteral("completedAt"), completedAt);
    Json::insertOptional(object, QStringLiteral("message"), message);
    Json::insertOptional(object, QStringLiteral("terminationStatus"), terminationStatus);
    return object;
}

JsonResult<RunnerOperationStageResult> RunnerOperationStageResult::fromJson(
        const QJsonObject &object)
{
    // Stage and outcome are required: a missing value, or one the parser rejects, fails the whole
    // result.
    auto stage = Json::requiredEnum(object, QStringLiteral("stage"), &parseRunnerOperationStage);
    if (!stage)
        return std::unexpected(stage.error());
    auto outcome = Json::requiredEnum(
            object, QStringLiteral("outcome"), &parseRunnerOperationStageOutcome);
    if (!outcome)
        return std::unexpected(outcome.error());
    auto startedAt = Json::optionalDate(object, QStringLiteral("startedAt"));
    if (!startedAt)
        return std::unexpected(startedAt.error());
    auto completedAt = Json::optionalDate(object, QStringLiteral("completedAt"));
    if (!completedAt)
        return std::unexpected(completedAt.error());
    auto message = Json::optionalString(object, QStringLiteral("message"));
    if (!message)
        return std::unexpected(message.error());
    auto status = Json::optionalInt32(object, QStringLiteral("terminationStatus"));
    if (!status)
        return std::unexpected(status.error());
    return RunnerOperationStageResult{
            *stage, *outcome, *startedAt, *completedAt, std::move(*message), *status};
}
