/*
 * Pairs an operation with how it ended, its closing message and its completion time, with JSON
 * conversion and equality.
 */
#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/RunnerOperation.h"
#include "Models/RunnerOperationEnumerations.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// How an operation ended; the run coordinator publishes the latest one.
struct RunnerOperationCompletion
{
    RunnerOperation operation;
    // Only a default; decoding always sets it from the required "outcome" key.
    RunnerOperationOutcome outcome = RunnerOperationOutcome::succeeded;
    QString message;
    QDateTime completedAt;

    QJsonObject toJson() const;
    static JsonResult<RunnerOperationCompletion> fromJson(const QJsonObject &object);

    bool operator==(const RunnerOperationCompletion &) const = default;
};
