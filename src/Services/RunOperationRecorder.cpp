/*
 * Forwards an operation's progress to two stores: the operation store keeps its history record,
 * stage by stage, and the log store keeps its run log. Each record update reads the injected clock
 * once, before calling the store, and captures that reading in the mutator passed to updateRecord.
 * For an operation, begin comes first: it opens both the record and the log and starts the log in
 * the preparing stage. closeLog or finishLog end the log; after that, the output handler drops any
 * late chunks, because it checks that the log is still open.
 */
#include "RunOperationRecorder.h"

#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "Services/StageHeaderMarks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

RunOperationRecorder::RunOperationRecorder(RunLogStore *logStore,
                                           RunnerOperationStore *operationStore,
                                           Clock clock)
    : m_logStore(logStore)
    , m_operationStore(operationStore)
    , m_clock(std::move(clock))
{ }

void RunOperationRecorder::begin(const RunnerOperation &operation,
                                 const RunnerConfiguration &configuration)
{
    m_operationStore->begin(operation, configuration);
    m_logStore->begin(operation.id, configuration);
    // The log starts in the preparing stage. RunWorkflow::run later records that stage as
    // succeeded and begins the build stage.
    m_logStore->beginStage(RunnerOperationStage::preparing);
}

std::optional<RunnerOperationRecord> RunOperationRecorder::record(const QUuid &token) const
{
    return m_operationStore->record(token);
}

void RunOperationRecorder::beginStageRecord(const QUuid &token,
                                            RunnerOperationStage stage,
                                            const QString &message)
{
    // The clock is read once, outside the store's update, and the mutator captures that value by
    // reference.
    const QDateTime at = now();
    m_operationStore->updateRecord(
            token, [&](RunnerOperationRecord &record) { record.beginStage(stage, at, message); });
}

void RunOperationRecorder::succeedStage(const QUuid &token,
                                        RunnerOperationStage stage,
                                        const QString &message)
{
    const QDateTime at = now();
    m_operationStore->updateRecord(token, [&](RunnerOperationRecord &record) {
        record.setStageSucceeded(stage, at, message);
    });
}

void RunOperationRecorder::markStopping(const QUuid &token)
{
    m_operationStore->markStopping(token);
}

void RunOperationRecorder::markRunning(const QUuid &token, std::optional<qint32> processIdentifier)
{
    m_operationStore->markRunning(token, processIdentifier);
}

void RunOperationRecorder::completeRecord(const QUuid &token,
                                          RunnerOperationOutcome outcome,
                                          const QString &message,
                                          std::optional<qint32> status)
{
    const QDateTime at = now();
    // A status is passed on only when the outcome is failed. For any other outcome the record gets
    // nullopt, even if a status was given.
    m_operationStore->updateRecord(token, [&](RunnerOperationRecord &record) {
        record.complete(outcome,
                        at,
                        message,
                        outcome == RunnerOperationOutcome::failed ? status : std::nullopt);
    });
}

ProcessRunning::OutputHandler RunOperationRecorder::logOutputHandler(const QUuid &operationID) const
{
    // A QPointer becomes null when the log store is destroyed, so a chunk delivered afterwards is
    // dropped and the store is never touched.
    const QPointer<RunLogStore> store(m_logStore);
    return [store, operationID](CommandOutputStream, const QString &text) {
        auto append = [store, operationID, text] {
            // Output that comes after its operation's log was closed, or once the next
            // operation's log is open, belongs to no open log.
            if (store && store->currentOperationID() == operationID && !store->isComplete())
                store->appendOutput(text);
        };
        QCoreApplication *application = QCoreApplication::instance();
        // With no application object, or on the main thread, the chunk is appended at once. Chunks
        // from other threads are queued to the application object and run on the main thread in
        // posting order. The check for the current, open log is made at delivery, not when the
        // chunk was produced.
        if (!application || QThread::currentThread() == application->thread())
            append();
        else
            QMetaObject::invokeMethod(application, std::move(append), Qt::QueuedConnection);
    };
}

const QString &RunOperationRecorder::logText() const
{
    // RunWorkflow keeps sizes of this text as offsets where the build's and the launch's output
    // begin.
    return m_logStore->text();
}

void RunOperationRecorder::beginLogStage(RunnerOperationStage stage)
{
    m_logStore->beginStage(stage);
}

void RunOperationRecorder::appendLogLine(const QString &line)
{
    // The line break separates the line from tool output, even when that output did not end with
    // one.
    m_logStore->append(u"\n");
    // It may quote output, as a failure's description does.
    m_logStore->append(StageHeaderMarks::marked(line));
}

void RunOperationRecorder::closeLog()
{
    // The log is marked complete before it is written, so output chunks still queued for it are
    // dropped when they arrive.
    m_logStore->setComplete(true);
    m_logStore->flush();
    m_logStore->pruneOperationLogs();
}

void RunOperationRecorder::finishLog(const QString &text)
{
    appendLogLine(text);
    closeLog();
}

QString RunOperationRecorder::withLogWriteFailure(const QString &message,
                                                  const QString &separator) const
{
    const std::optional<PrivateFiles::WriteError> error = m_logStore->lastWriteError();
    // With no recorded write error, the message is returned unchanged.
    if (!error)
        return message;
    // The operation's own log was written, and is served: only its copy for the last run is
    // missing.
    if (error->path == m_logStore->filePath() && m_logStore->currentOperationID())
        return message + separator + QStringLiteral("The last-run copy of the log was not saved. ")
                + error->description();
    // Any other failed path, or no current operation, means the run log itself is missing. For
    // example, "Build failed." with separator " " gives "Build failed. The run log was not saved.
    // " followed by the error's description.
    return message + separator + QStringLiteral("The run log was not saved. ")
            + error->description();
}
