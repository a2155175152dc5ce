#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/RunnerOperationEnumerations.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// The state of one stage of one operation.
struct RunnerOperationStageResult
{
    RunnerOperationStage stage = RunnerOperationStage::preparing;
    RunnerOperationStageOutcome outcome = RunnerOperationStageOutcome::pending;
    // When the stage first began running; absent while it never ran.
    std::optional<QDateTime> startedAt;
    // When it ended; absent while pending, running or skipped.
    std::optional<QDateTime> completedAt;
    // The latest text about the stage ("Building", "Build succeeded", a failure).
    std::optional<QString> message;
    // The exit status that ended the stage, when a failure had one.
    std::optional<qint32> terminationStatus;

    // The optional keys are left out when absent, never written as null.
    QJsonObject toJson() const;
    static JsonResult<RunnerOperationStageResult> fromJson(const QJsonObject &object);

    bool operator==(const RunnerOperationStageResult &) const = default;
};
