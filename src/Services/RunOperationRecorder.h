#pragma once

#include "Models/RunnerOperationRecord.h"
#include "Process/ProcessRunning.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class RunLogStore;
class RunnerOperationStore;
struct RunnerConfiguration;
struct RunnerOperation;

// What an operation leaves behind: its record in the history, stage by stage, and its run log.
// The run coordinator and its workflow decide when a stage begins or an operation ends; this
// writes it down. Both stores must outlive it. Main thread only, apart from the output handler.
class RunOperationRecorder
{
public:
    using Clock = std::function<QDateTime()>;

    RunOperationRecorder(RunLogStore *logStore, RunnerOperationStore *operationStore, Clock clock);

    QDateTime now() const { return m_clock(); }

    // The record and the log of a new operation, its preparation begun in the log.
    void begin(const RunnerOperation &operation, const RunnerConfiguration &configuration);
    std::optional<RunnerOperationRecord> record(const QUuid &token) const;
    void beginStageRecord(const QUuid &token, RunnerOperationStage stage, const QString &message);
    void succeedStage(const QUuid &token, RunnerOperationStage stage, const QString &message);
    void markStopping(const QUuid &token);
    void markRunning(const QUuid &token, std::optional<qint32> processIdentifier);
    // The record's end; a status is kept only for a failure.
    void completeRecord(const QUuid &token,
                        RunnerOperationOutcome outcome,
                        const QString &message,
                        std::optional<qint32> status);

    // The log output function of one operation: every chunk, from any thread, reaches the log
    // in arrival order while that operation's log is open, as output (RunLogStore::appendOutput).
    ProcessRunning::OutputHandler logOutputHandler(const QUuid &operationID) const;
    const QString &logText() const;
    void beginLogStage(RunnerOperationStage stage);
    // A line of our own, set apart from the tool output before it by a line break. Whatever in it
    // reads as a stage header (a failure's description can quote output) is marked.
    void appendLogLine(const QString &line);
    // Marks the log complete, writes it and prunes the logs of old operations.
    void closeLog();
    // Appends the closing text, then closes the log.
    void finishLog(const QString &text);
    // A log that could not be written is said where the run's end is recorded, or nobody would
    // know why it is missing.
    QString withLogWriteFailure(const QString &message, const QString &separator) const;

private:
    RunLogStore *m_logStore = nullptr;
    RunnerOperationStore *m_operationStore = nullptr;
    Clock m_clock;
};
