/*
 * Writes a slice of a run log as JSON and reads it back. On writing, the text comes from
 * wholeText, which prefers a file-backed text, then a live-log stretch, then the plain text field.
 * Reading fills only the plain text, so a decoded chunk never has fileText or textPart.
 */
#include "QuillstemCommandLogChunk.h"

#include "Commands/CommandJson.h"
#include "Models/JsonTextForms.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

QJsonObject QuillstemCommandLogChunk::toJson() const
{
    QJsonObject object{
            {u"generation"_s, Json::formatUuid(generation)},
            {u"offset"_s, offset},
            {u"nextOffset"_s, nextOffset},
            {u"text"_s, wholeText()},
            {u"isComplete"_s, isComplete},
    };
    Json::insertOptional(object, u"operationID"_s, operationID);
    // The summary is written as a nested object, and only when present.
    if (summary)
        object.insert(u"summary"_s, summary->toJson());
    return object;
}

JsonResult<QuillstemCommandLogChunk> QuillstemCommandLogChunk::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandLogChunk chunk{
            .generation = read.uuid(u"generation"_s),
            .offset = read.integer(u"offset"_s),
            .nextOffset = read.integer(u"nextOffset"_s),
            .text = read.string(u"text"_s),
            .operationID = read.optionalUuid(u"operationID"_s),
            .isComplete = read.boolean(u"isComplete"_s),
            .summary = read.optionalRecord<QuillstemCommandLogSummary>(u"summary"_s),
    };
    // fileText and textPart are not read from JSON and stay unset.
    return read.finish(std::move(chunk));
}
