/*
 * Carries one build or run from the runner's operation into the command protocol, and writes and
 * reads it as a JSON object of six keys. from copies the runner's fields and maps the kind through
 * toRequestedOperation. toJson writes the identifiers and the start time through the shared JSON
 * text forms, and fromJson reads the same six keys with a CommandJsonReader whose finish gives the
 * result.
 */
#include "QuillstemCommandOperation.h"

#include "Commands/CommandJson.h"
#include "Models/JsonTextForms.h"

using namespace Qt::StringLiterals;

QuillstemCommandOperation QuillstemCommandOperation::from(const RunnerOperation &operation)
{
    return {.id = operation.id,
            .kind = toRequestedOperation(operation.kind),
            .configurationID = operation.configurationID,
            .configurationName = operation.configurationName,
            .startedAt = operation.startedAt,
            .trustConfirmationBypassed = operation.trustConfirmationBypassed};
}

QJsonObject QuillstemCommandOperation::toJson() const
{
    return QJsonObject{
            {u"id"_s, Json::formatUuid(id)},
            {u"kind"_s, toWireText(kind)},
            {u"configurationID"_s, Json::formatUuid(configurationID)},
            {u"configurationName"_s, configurationName},
            {u"startedAt"_s, Json::formatDate(startedAt)},
            {u"trustConfirmationBypassed"_s, trustConfirmationBypassed},
    };
}

JsonResult<QuillstemCommandOperation> QuillstemCommandOperation::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    // The reads run in the order written, since a braced initializer evaluates its elements left
    // to right. Each read returns a plain value, so any failure stays with the reader until
    // finish.
    QuillstemCommandOperation operation{
            .id = read.uuid(u"id"_s),
            .kind = read.enumeration(u"kind"_s, &requestedOperationFromWireText),
            .configurationID = read.uuid(u"configurationID"_s),
            .configurationName = read.string(u"configurationName"_s),
            .startedAt = read.date(u"startedAt"_s),
            .trustConfirmationBypassed = read.boolean(u"trustConfirmationBypassed"_s),
    };
    return read.finish(std::move(operation));
}
