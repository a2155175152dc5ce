#pragma once

#include "Commands/QuillstemCommandLogSummary.h"
#include "Commands/QuillstemCommandOperation.h"
#include "Commands/QuillstemCommandOperationConfiguration.h"
#include "Commands/QuillstemCommandOutcome.h"
#include "Commands/QuillstemCommandStageResult.h"
#include "Models/JsonDecodingError.h"
#include "Models/RunnerOperationRecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One retained history record. Active while it has no outcome; "state" is one of the nine
// words "preparing", "building", "installing", "launching", "running", "stopping",
// "succeeded", "failed", "stopped", read as any text.
struct QuillstemCommandOperationRecord
{
    QuillstemCommandOperation operation;
    std::optional<QuillstemCommandOperationConfiguration> configuration;
    QString state;
    QList<QuillstemCommandStageResult> stages;
    std::optional<qint32> processIdentifier;
    std::optional<QuillstemCommandOutcome> outcome;
    QString message;
    std::optional<QDateTime> completedAt;
    // Only in answers about one finished operation whose log is retained.
    std::optional<QuillstemCommandLogSummary> logSummary;

    // logSummary: only for an answer about this one finished operation whose log is retained.
    static QuillstemCommandOperationRecord from(const RunnerOperationRecord &record,
                                                std::optional<QuillstemCommandLogSummary> logSummary
                                                = std::nullopt);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandOperationRecord> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandOperationRecord &) const = default;
};
