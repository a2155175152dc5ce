/*
 * Writes a command failure as JSON and reads it back. Code, message and suggestions are always
 * written, and the replay flag only when it is set.
 */
#include "QuillstemCommandFailure.h"

#include "Commands/CommandJson.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

QJsonObject QuillstemCommandFailure::toJson() const
{
    QJsonObject object{
            {u"code"_s, code},
            {u"message"_s, message},
            {u"suggestions"_s, CommandJson::array(suggestions)},
    };
    // An unset idempotentReplay leaves the key out entirely rather than writing false.
    Json::insertOptional(object, u"idempotentReplay"_s, idempotentReplay);
    return object;
}

JsonResult<QuillstemCommandFailure> QuillstemCommandFailure::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandFailure failure{
            .code = read.string(u"code"_s),
            .message = read.string(u"message"_s),
            .suggestions = read.stringList(u"suggestions"_s),
            .idempotentReplay = read.optionalBoolean(u"idempotentReplay"_s),
    };
    return read.finish(std::move(failure));
}
