#pragma once

#include "Services/RunnerOperationStore.h"
#include "support/ConfigurationFixtures.h"

#include <QDateTime>
#include <QUuid>

#include <functional>

// Records of the operation history made by hand: begun like the run coordinator begins them,
// then changed as a test needs.
namespace OperationHistory {

inline const QDateTime startedAt{QDate(2026, 3, 1), QTime(9, 30), Qt::UTC};

inline RunnerOperation operationOf(const RunnerConfiguration &configuration,
                                   RunnerWorkflowKind kind = RunnerWorkflowKind::run)
{
    return RunnerOperation{
            QUuid::createUuid(), kind, configuration.id, configuration.name, startedAt, true};
}

// Begins a record for the configuration and applies the change; returns its operation's id.
inline QUuid add(RunnerOperationStore &store,
                 const RunnerConfiguration &configuration,
                 const std::function<void(RunnerOperationRecord &)> &change = {},
                 RunnerWorkflowKind kind = RunnerWorkflowKind::run)
{
    const RunnerOperation operation = operationOf(configuration, kind);
    store.begin(operation, configuration);
    if (change)
        store.updateRecord(operation.id, change);
    return operation.id;
}

// Ends a record as the run coordinator does, the stage in progress taking the outcome.
inline std::function<void(RunnerOperationRecord &)> completing(
        RunnerOperationOutcome outcome,
        const QString &message,
        std::optional<qint32> status = std::nullopt,
        std::optional<RunnerOperationStage> stage = std::nullopt)
{
    return [=](RunnerOperationRecord &record) {
        if (stage)
            record.beginStage(*stage, startedAt.addSecs(1), QStringLiteral("Working"));
        record.complete(outcome, startedAt.addSecs(3), message, status);
    };
}

} // namespace OperationHistory
