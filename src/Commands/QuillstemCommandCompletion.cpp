#include "QuillstemCommandCompletion.h"

#include "Commands/CommandJson.h"

using namespace Qt::StringLiterals;

QJsonObject QuillstemCommandCompletion::toJson() const
{
    return QJsonObject{
            {u"operation"_s, operation.toJson()},
            {u"outcome"_s, toWireText(outcome)},
            {u"message"_s, message},
            {u"completedAt"_s, Json::formatDate(completedAt)},
    };
}

JsonResult<QuillstemCommandCompletion> QuillstemCommandCompletion::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandCompletion completion{
            .operation = read.record<QuillstemCommandOperation>(u"operation"_s),
            .outcome = read.enumeration(u"outcome"_s, &commandOutcomeFromWireText),
            .message = read.string(u"message"_s),
            .completedAt = read.date(u"completedAt"_s),
    };
    return read.finish(std::move(completion));
}
