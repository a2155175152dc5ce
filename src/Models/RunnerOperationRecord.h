#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/RunnerOperation.h"
#include "Models/RunnerOperationConfigurationSnapshot.h"
#include "Models/RunnerOperationEnumerations.h"
#include "Models/RunnerOperationStageResult.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The history record of one operation. Records made here hold one stage result per stage in
// stage order, at most one of them running. A record is active while it has no outcome; once
// completed, beginning a stage and completing change nothing more.
struct RunnerOperationRecord
{
    RunnerOperation operation;
    RunnerOperationConfigurationSnapshot configuration;
    RunnerOperationState state = RunnerOperationState::preparing;
    QList<RunnerOperationStageResult> stages;
    // The launched application's process, once known.
    std::optional<qint32> processIdentifier;
    std::optional<RunnerOperationOutcome> outcome;
    // The latest status text ("Preparing", "Stopping", how it ended).
    QString message;
    std::optional<QDateTime> completedAt;

    bool isActive() const { return !outcome.has_value(); }
    // The first result of that stage, or null.
    const RunnerOperationStageResult *stageResult(RunnerOperationStage stage) const;

    // Makes the stage the running one: any other running stage succeeds at that moment, the
    // stage keeps its first start, and the record takes the stage's state and the message.
    void beginStage(RunnerOperationStage stage, const QDateTime &at, const QString &message);
    // Ends an active record: the running stage (if any) takes the outcome, the moment, the
    // message and the status; stages that never ran stay pending or skipped.
    void complete(RunnerOperationOutcome outcome,
                  const QDateTime &at,
                  const QString &message,
                  std::optional<qint32> terminationStatus = std::nullopt);
    // The run coordinator's "stage succeeded": whatever the stage's outcome and whether or not
    // the record has ended; the stage's start and the record's own fields stay.
    void setStageSucceeded(RunnerOperationStage stage, const QDateTime &at, const QString &message);

    QJsonObject toJson() const;
    static JsonResult<RunnerOperationRecord> fromJson(const QJsonObject &object);

    bool operator==(const RunnerOperationRecord &) const = default;
};
