#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/RunnerOperationEnumerations.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

// The identity of one build or run. Its id is also the run coordinator's run token and the run
// log's generation.
struct RunnerOperation
{
    QUuid id;
    RunnerWorkflowKind kind = RunnerWorkflowKind::run;
    QUuid configurationID;
    // The configuration's name when the operation started.
    QString configurationName;
    QDateTime startedAt;
    // Started without the project-trust confirmation of interactive runs (command socket starts).
    bool trustConfirmationBypassed = false;

    QJsonObject toJson() const;
    static JsonResult<RunnerOperation> fromJson(const QJsonObject &object);

    bool operator==(const RunnerOperation &) const = default;
};
