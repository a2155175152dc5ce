/*
 * Writes the counts taken over one log text as JSON and reads them back. The four counts are
 * integers and the stage words are a string list, written in their stored order.
 */
#include "QuillstemCommandLogSummary.h"

#include "Commands/CommandJson.h"

using namespace Qt::StringLiterals;

QJsonObject QuillstemCommandLogSummary::toJson() const
{
    // Every key is written, even at zero or empty, so a reader always finds all five.
    return QJsonObject{
            {u"lineCount"_s, lineCount},
            {u"byteCount"_s, byteCount},
            {u"errorCount"_s, errorCount},
            {u"warningCount"_s, warningCount},
            {u"stages"_s, CommandJson::array(stages)},
    };
}

JsonResult<QuillstemCommandLogSummary> QuillstemCommandLogSummary::fromJson(
        const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandLogSummary summary{
            .lineCount = read.integer(u"lineCount"_s),
            .byteCount = read.integer(u"byteCount"_s),
            .errorCount = read.integer(u"errorCount"_s),
            .warningCount = read.integer(u"warningCount"_s),
            .stages = read.stringList(u"stages"_s),
    };
    return read.finish(std::move(summary));
}
