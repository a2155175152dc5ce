/*
 * Keeps the history record of one operation in step with its run. beginStage moves the single
 * running stage forward, complete ends the record and hands its outcome to whichever stage is
 * running, and setStageSucceeded marks one stage done outside that flow. Stage lookups take the
 * first result with a matching stage, so a duplicated stage is only ever reached through its first
 * entry. toJson and fromJson carry the record's own fields and pass each stage result through that
 * type's conversions; decoding stops at the first failing key and returns its error.
 */
#include "RunnerOperationRecord.h"

#include "Models/JsonWriting.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// The mutable form of stageResult, used by the methods that change a stage; null when no result
// has the stage.
RunnerOperationStageResult *firstResult(QList<RunnerOperationStageResult> &stages,
                                        RunnerOperationStage stage)
{
    const auto it = std::find_if(
            stages.begin(), stages.end(), [stage](const RunnerOperationStageResult &result) {
                return result.stage == stage;
            });
    return it == stages.end() ? nullptr : &*it;
}

} // namespace

const RunnerOperationStageResult *RunnerOperationRecord::stageResult(
        RunnerOperationStage stage) const
{
    const auto it = std::find_if(
            stages.cbegin(), stages.cend(), [stage](const RunnerOperationStageResult &result) {
                return result.stage == stage;
            });
    return it == stages.cend() ? nullptr : &*it;
}

void RunnerOperationRecord::beginStage(RunnerOperationStage stage,
                                       const QDateTime &at,
                                       const QString &newMessage)
{
    if (outcome)
        return;
    RunnerOperationStageResult *target = firstResult(stages, stage);
    // A stage with no result in the list is ignored rather than added, so the record keeps only
    // the stages it was built with.
    if (!target)
        return;
    // Skipping the target means that beginning the stage that is already running leaves it running
    // and only replaces its message and the record's state and message.
    for (RunnerOperationStageResult &other : stages) {
        if (&other != target && other.outcome == RunnerOperationStageOutcome::running) {
            other.outcome = RunnerOperationStageOutcome::succeeded;
            other.completedAt = at;
        }
    }
    target->outcome = RunnerOperationStageOutcome::running;
    if (!target->startedAt)
        target->startedAt = at;
    // Clearing completedAt makes a stage that had ended, for example one that succeeded and is
    // begun again, read as running with no end time.
    target->completedAt.reset();
    target->message = newMessage;
    // The record's state follows the stage through stateFor, and the record's message mirrors the
    // stage's.
    state = stateFor(stage);
    message = newMessage;
}

void RunnerOperationRecord::complete(RunnerOperationOutcome newOutcome,
                                     const QDateTime &at,
                                     const QString &newMessage,
                                     std::optional<qint32> terminationStatus)
{
    if (outcome)
        return;
    // Only the first running stage is found, and beginStage keeps it the only one. When no stage
    // is running, as when complete comes before any stage began, only the record's own fields
    // change.
    const auto running = std::find_if(
            stages.begin(), stages.end(), [](const RunnerOperationStageResult &result) {
                return result.outcome == RunnerOperationStageOutcome::running;
            });
    if (running != stages.end()) {
        // stageOutcomeFor maps the record's outcome onto the stage's outcome type.
        running->outcome = stageOutcomeFor(newOutcome);
        running->completedAt = at;
        running->message = newMessage;
        running->terminationStatus = terminationStatus;
    }
    // Once outcome is set, isActive is false and later beginStage and complete calls return at
    // their first check.
    outcome = newOutcome;
    completedAt = at;
    message = newMessage;
    state = stateFor(newOutcome);
}

void RunnerOperationRecord::setStageSucceeded(RunnerOperationStage stage,
                                              const QDateTime &at,
                                              const QString &newMessage)
{
    RunnerOperationStageResult *target = firstResult(stages, stage);
    if (!target)
        return;
    target->outcome = RunnerOperationStageOutcome::succeeded;
    target->completedAt = at;
    target->message = newMessage;
    // A succeeded stage carries no exit status, so one recorded by an earlier failure is dropped.
    target->terminationStatus.reset();
}

QJsonObject RunnerOperationRecord::toJson() const
{
    QJsonArray stageArray;
    for (const RunnerOperationStageResult &result : stages)
        stageArray.append(result.toJson());
    // The required keys are always written; outcome is added only when set, and the other optional
    // fields go through insertOptional.
    QJsonObject object{
            {QStringLiteral("operation"), operation.toJson()},
            {QStringLiteral("configuration"), configuration.toJson()},
            {QStringLiteral("state"), toWireText(state)},
            {QStringLiteral("stages"), stageArray},
            {QStringLiteral("message"), message},
    };
    Json::insertOptional(object, QStringLiteral("processIdentifier"), processIdentifier);
    if (outcome)
        object.insert(QStringLiteral("outcome"), toWireText(*outcome));
    Json::insertOptional(object, QStringLiteral("completedAt"), completedAt);
    return object;
}

JsonResult<RunnerOperationRecord> RunnerOperationRecord::fromJson(const QJsonObject &object)
{
    // Each key is decoded in turn and the first error is returned, so a partly filled record is
    // never handed back.
    RunnerOperationRecord record;
    auto operationObject = Json::requiredObject(object, QStringLiteral("operation"));
    if (!operationObject)
        return std::unexpected(operationObject.error());
    auto operation = RunnerOperation::fromJson(*operationObject);
    if (!operation)
        return std::unexpected(operation.error());
    record.operation = std::move(*operation);

    auto configurationObject = Json::requiredObject(object, QStringLiteral("configuration"));
    if (!configurationObject)
        return std::unexpected(configurationObject.error());
    auto configuration = RunnerOperationConfigurationSnapshot::fromJson(*configurationObject);
    if (!configuration)
        return std::unexpected(configuration.error());
    record.configuration = std::move(*configuration);

    auto state = Json::requiredEnum(object, QStringLiteral("state"), &parseRunnerOperationState);
    if (!state)
        return std::unexpected(state.error());
    record.state = *state;

    auto stageArray = Json::requiredArray(object, QStringLiteral("stages"));
    if (!stageArray)
        return std::unexpected(stageArray.error());
    // Every element must be an object; a non-object gives a wrongType error that names "stages",
    // not the element's index. Stages are appended in stored order with no check of the
    // one-per-stage rule.
    for (const QJsonValue &element : std::as_const(*stageArray)) {
        if (!element.isObject())
            return std::unexpected(JsonDecodingError{JsonDecodingError::Kind::wrongType,
                                                     QStringLiteral("stages"),
                                                     QStringLiteral("an array of objects")});
        auto result = RunnerOperationStageResult::fromJson(element.toObject());
        if (!result)
            return std::unexpected(result.error());
        record.stages.append(std::move(*result));
    }

    auto processIdentifier = Json::optionalInt32(object, QStringLiteral("processIdentifier"));
    if (!processIdentifier)
        return std::unexpected(processIdentifier.error());
    record.processIdentifier = *processIdentifier;

    // A missing or null outcome decodes as an active record; any other value must parse as an
    // outcome, so an unknown outcome fails decoding instead of reopening the record.
    if (object.value(QStringLiteral("outcome")).isNull()
        || object.value(QStringLiteral("outcome")).isUndefined()) {
        record.outcome.reset();
    } else {
        auto outcome = Json::requiredEnum(
                object, QStringLiteral("outcome"), &parseRunnerOperationOutcome);
        if (!outcome)
            return std::unexpected(outcome.error());
        record.outcome = *outcome;
    }

    auto message = Json::requiredString(object, QStringLiteral("message"));
    if (!message)
        return std::unexpected(message.error());
    record.message = std::move(*message);

    auto completedAt = Json::optionalDate(object, QStringLiteral("completedAt"));
    if (!completedAt)
        return std::unexpected(completedAt.error());
    record.completedAt = *completedAt;
    return record;
}
