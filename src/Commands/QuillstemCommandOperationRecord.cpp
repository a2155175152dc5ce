/*
 * Builds the command form of one history record from the runner's record, and writes and reads it
 * as JSON. from converts each part through its own from or mapping, and drops any log summary
 * given for an operation that has no outcome. toJson always writes operation, state, stages and
 * message, and adds each optional key only when it holds a value. fromJson reads the same keys,
 * using the reader's optional reads for the optional ones.
 */
#include "QuillstemCommandOperationRecord.h"

#include "Commands/CommandJson.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

QuillstemCommandOperationRecord QuillstemCommandOperationRecord::from(
        const RunnerOperationRecord &record, std::optional<QuillstemCommandLogSummary> logSummary)
{
    // Stages keep the runner's order. Reserving first means a record of, say, four stages
    // allocates its list once.
    QList<QuillstemCommandStageResult> stages;
    stages.reserve(record.stages.size());
    for (const RunnerOperationStageResult &stage : record.stages)
        stages.append(QuillstemCommandStageResult::from(stage));
    std::optional<QuillstemCommandOutcome> outcome;
    // With no outcome the record is still active, so no outcome key is written.
    if (record.outcome)
        outcome = toCommandOutcome(*record.outcome);
    // The configuration snapshot is always converted, so a record built here always carries a
    // configuration. Only a record decoded from JSON may lack one.
    return {.operation = QuillstemCommandOperation::from(record.operation),
            .configuration = QuillstemCommandOperationConfiguration::from(record.configuration),
            .state = toWireText(record.state),
            .stages = std::move(stages),
            .processIdentifier = record.processIdentifier,
            .outcome = outcome,
            .message = record.message,
            .completedAt = record.completedAt,
            // A summary belongs to a finished operation only.
            .logSummary = record.outcome ? std::move(logSummary) : std::nullopt};
}

QJsonObject QuillstemCommandOperationRecord::toJson() const
{
    QJsonObject object{
            {u"operation"_s, operation.toJson()},
            {u"state"_s, state},
            {u"stages"_s, CommandJson::array(stages)},
            {u"message"_s, message},
    };
    // Absent optionals leave their keys out rather than writing null. For example, an active
    // record has no outcome, so through from it also has no logSummary, and neither key appears.
    if (configuration)
        object.insert(u"configuration"_s, configuration->toJson());
    Json::insertOptional(object, u"processIdentifier"_s, processIdentifier);
    if (outcome)
        object.insert(u"outcome"_s, toWireText(*outcome));
    Json::insertOptional(object, u"completedAt"_s, completedAt);
    if (logSummary)
        object.insert(u"logSummary"_s, logSummary->toJson());
    return object;
}

JsonResult<QuillstemCommandOperationRecord> QuillstemCommandOperationRecord::fromJson(
        const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandOperationRecord record{
            .operation = read.record<QuillstemCommandOperation>(u"operation"_s),
            .configuration
            = read.optionalRecord<QuillstemCommandOperationConfiguration>(u"configuration"_s),
            .state = read.string(u"state"_s),
            .stages = read.recordList<QuillstemCommandStageResult>(u"stages"_s),
            .processIdentifier = read.optionalInteger32(u"processIdentifier"_s),
            .outcome = read.optionalEnumeration(u"outcome"_s, &commandOutcomeFromWireText),
            .message = read.string(u"message"_s),
            .completedAt = read.optionalDate(u"completedAt"_s),
            .logSummary = read.optionalRecord<QuillstemCommandLogSummary>(u"logSummary"_s),
    };
    return read.finish(std::move(record));
}
