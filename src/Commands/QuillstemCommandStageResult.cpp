/*
 * Converts one stage of an operation record into the command's form and carries it to and from
 * JSON. from turns the stage and outcome into wire words and derives a duration. toJson writes the
 * two words and whichever optional fields are present, and fromJson reads them back.
 */
#include "QuillstemCommandStageResult.h"

#include "Commands/CommandJson.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

QuillstemCommandStageResult QuillstemCommandStageResult::from(
        const RunnerOperationStageResult &result)
{
    std::optional<double> duration;
    // A duration exists only when both times do. For example, a start at 10:00:00.250 and an end
    // at 10:00:01.750 give msecsTo 1500, which becomes 1.5 seconds. An end earlier than the start
    // gives a negative duration.
    if (result.startedAt && result.completedAt)
        duration = static_cast<double>(result.startedAt->msecsTo(*result.completedAt)) / 1000.0;
    return {.stage = toWireText(result.stage),
            .outcome = toWireText(result.outcome),
            .startedAt = result.startedAt,
            .completedAt = result.completedAt,
            .duration = duration,
            .message = result.message,
            .terminationStatus = result.terminationStatus};
}

QJsonObject QuillstemCommandStageResult::toJson() const
{
    // stage and outcome are written every time; the rest only when present.
    QJsonObject object{{u"stage"_s, stage}, {u"outcome"_s, outcome}};
    Json::insertOptional(object, u"startedAt"_s, startedAt);
    Json::insertOptional(object, u"completedAt"_s, completedAt);
    Json::insertOptional(object, u"duration"_s, duration);
    Json::insertOptional(object, u"message"_s, message);
    Json::insertOptional(object, u"terminationStatus"_s, terminationStatus);
    return object;
}

JsonResult<QuillstemCommandStageResult> QuillstemCommandStageResult::fromJson(
        const QJsonObject &object)
{
    CommandJsonReader read(object);
    // The duration is read back as it was written, not recomputed from the two dates.
    QuillstemCommandStageResult result{
            .stage = read.string(u"stage"_s),
            .outcome = read.string(u"outcome"_s),
            .startedAt = read.optionalDate(u"startedAt"_s),
            .completedAt = read.optionalDate(u"completedAt"_s),
            .duration = read.optionalNumber(u"duration"_s),
            .message = read.optionalString(u"message"_s),
            .terminationStatus = read.optionalInteger32(u"terminationStatus"_s),
    };
    return read.finish(std::move(result));
}
