#pragma once

#include "Commands/QuillstemCommandCompletion.h"
#include "Commands/QuillstemCommandConfiguration.h"
#include "Commands/QuillstemCommandOperation.h"
#include "Models/JsonDecodingError.h"
#include "Models/RunnerActivity.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// What the runner is doing and what it did last. "activity" is one of seven words: "idle",
// "preparing", "building", "launching", "running", "stopping", "failed"; a failure's text
// travels in "message" alone.
struct QuillstemCommandStatus
{
    QString activity;
    QString message;
    std::optional<QuillstemCommandOperation> activeOperation;
    std::optional<QuillstemCommandCompletion> lastCompletion;
    std::optional<QuillstemCommandConfiguration> selectedConfiguration;
    std::optional<QuillstemCommandConfiguration> operationConfiguration;
    std::optional<qint32> launchedProcessIdentifier;

    // The activity's word and status line, with the operation in progress; the status line
    // of preparing says "build" for a build-only operation. The other fields stay absent.
    static QuillstemCommandStatus forActivity(
            const RunnerActivity &activity,
            const std::optional<QuillstemCommandOperation> &activeOperation);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandStatus> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandStatus &) const = default;
};
