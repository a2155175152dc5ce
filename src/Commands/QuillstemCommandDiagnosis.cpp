/*
 * Writes and reads a failed operation's diagnosis as a JSON record. The operation UUID is held as
 * text, and the suggestion list is always present.
 */
#include "QuillstemCommandDiagnosis.h"

#include "Commands/CommandJson.h"
#include "Models/JsonTextForms.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

QJsonObject QuillstemCommandDiagnosis::toJson() const
{
    // The UUID is written in Json::formatUuid's text form, and fromJson reads it back with
    // read.uuid.
    QJsonObject object{
            {u"operationID"_s, Json::formatUuid(operationID)},
            {u"summary"_s, summary},
            {u"suggestions"_s, CommandJson::array(suggestions)},
    };
    Json::insertOptional(object, u"failedStage"_s, failedStage);
    Json::insertOptional(object, u"terminationStatus"_s, terminationStatus);
    Json::insertOptional(object, u"likelyCause"_s, likelyCause);
    return object;
}

JsonResult<QuillstemCommandDiagnosis> QuillstemCommandDiagnosis::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandDiagnosis diagnosis{
            .operationID = read.uuid(u"operationID"_s),
            .summary = read.string(u"summary"_s),
            .failedStage = read.optionalString(u"failedStage"_s),
            .terminationStatus = read.optionalInteger32(u"terminationStatus"_s),
            .likelyCause = read.optionalString(u"likelyCause"_s),
            .suggestions = read.stringList(u"suggestions"_s),
    };
    return read.finish(std::move(diagnosis));
}
