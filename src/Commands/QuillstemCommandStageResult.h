#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/RunnerOperationStageResult.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One stage of an operation record. "stage" and "outcome" are plain words ("preparing",
// "build", "install", "launch", "runtime"; "pending", "running", "succeeded", "failed",
// "stopped", "skipped"), read as any text. The outcome is not an operation outcome: "skipped"
// is fine here.
struct QuillstemCommandStageResult
{
    QString stage;
    QString outcome;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;
    // Seconds from start to end, kept with the fraction the two times had before they were
    // written in whole seconds; present only with both times.
    std::optional<double> duration;
    std::optional<QString> message;
    std::optional<qint32> terminationStatus;

    // The duration comes from the two times as held, fractions of a second included.
    static QuillstemCommandStageResult from(const RunnerOperationStageResult &result);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandStageResult> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandStageResult &) const = default;
};
