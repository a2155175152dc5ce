#pragma once

#include "Commands/QuillstemCommandOperation.h"
#include "Commands/QuillstemCommandOutcome.h"
#include "Models/JsonDecodingError.h"
#include "Models/RunnerOperationCompletion.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The most recently finished operation and how it ended.
struct QuillstemCommandCompletion
{
    QuillstemCommandOperation operation;
    QuillstemCommandOutcome outcome = QuillstemCommandOutcome::succeeded;
    QString message;
    QDateTime completedAt;

    // The message as the completion holds it; shortening one taken from the history is the
    // caller's business.
    static QuillstemCommandCompletion from(const RunnerOperationCompletion &completion);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandCompletion> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandCompletion &) const = default;
};
