/*
 * Converts the runner's completion record into its command form and moves that form to and from
 * JSON. The outcome goes through toWireText and commandOutcomeFromWireText, and the date through
 * Json::formatDate and read.date, so both directions agree on the text.
 */
#include "QuillstemCommandCompletion.h"

#include "Commands/CommandJson.h"
#include "Models/JsonTextForms.h"

using namespace Qt::StringLiterals;

QuillstemCommandCompletion QuillstemCommandCompletion::from(
        const RunnerOperationCompletion &completion)
{
    // The message is copied as the completion holds it, with no shortening here, while the
    // operation and the outcome are each converted by their own mapping.
    return {.operation = QuillstemCommandOperation::from(completion.operation),
            .outcome = toCommandOutcome(completion.outcome),
            .message = completion.message,
            .completedAt = completion.completedAt};
}

QJsonObject QuillstemCommandCompletion::toJson() const
{
    return QJsonObject{
            {u"operation"_s, operation.toJson()},
            {u"outcome"_s, toWireText(outcome)},
            {u"message"_s, message},
            {u"completedAt"_s, Json::formatDate(completedAt)},
    };
}

JsonResult<QuillstemCommandCompletion> QuillstemCommandCompletion::fromJson(
        const QJsonObject &object)
{
    CommandJsonReader read(object);
    // The nested operation is decoded as a record of its own, and the outcome through the same
    // wire-text table that toJson writes with.
    QuillstemCommandCompletion completion{
            .operation = read.record<QuillstemCommandOperation>(u"operation"_s),
            .outcome = read.enumeration(u"outcome"_s, &commandOutcomeFromWireText),
            .message = read.string(u"message"_s),
            .completedAt = read.date(u"completedAt"_s),
    };
    return read.finish(std::move(completion));
}
