#include "InterruptedOperationRecovery.h"

#include "Platform/ProcessTable.h"

#include <algorithm>

namespace {

const QString interruptedMessage
        = QStringLiteral("Quillstem exited before the operation completed.");

// The record's launched app when it still runs: the process with the recorded id must have started
// between the operation's start and the start of its runtime, or the id now names another process.
// Record times are whole seconds, hence the slack.
bool launchedProcessStillRuns(const RunnerOperationRecord &record, const QDateTime &now)
{
    if (!record.processIdentifier)
        return false;
    const std::optional<QDateTime> started = ProcessTable::startTime(*record.processIdentifier);
    if (!started)
        return false;
    const RunnerOperationStageResult *runtime = record.stageResult(RunnerOperationStage::runtime);
    const QDateTime latest = runtime && runtime->startedAt ? *runtime->startedAt : now;
    return *started >= record.operation.startedAt.addSecs(-1) && *started <= latest.addSecs(2);
}

} // namespace

bool InterruptedOperationRecovery::recover(QList<RunnerOperationRecord> &records,
                                           const QDateTime &now)
{
    bool changed = false;
    for (RunnerOperationRecord &record : records) {
        if (!record.isActive())
            continue;
        const auto running
                = std::find_if(record.stages.begin(), record.stages.end(), [](const auto &result) {
                      return result.outcome == RunnerOperationStageOutcome::running;
                  });
        if (running != record.stages.end()) {
            running->outcome = RunnerOperationStageOutcome::failed;
            running->completedAt = now;
            running->message = interruptedMessage;
        }
        record.state = RunnerOperationState::failed;
        record.outcome = RunnerOperationOutcome::failed;
        record.message = interruptedMessage;
        // Children end with the application, but an app that ignores the termination outlives
        // it: say so rather than leave the user to believe it has gone.
        if (launchedProcessStillRuns(record, now)) {
            record.message
                    += QStringLiteral(" The launched app (process %1) was still running when "
                                      "Quillstem started again.")
                               .arg(*record.processIdentifier);
        }
        record.completedAt = now;
        changed = true;
    }
    return changed;
}
