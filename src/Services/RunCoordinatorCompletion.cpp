#include "Execution/ExecutionDriverRegistry.h"
#include "Execution/ExecutionError.h"
#include "Models/ControlCharacters.h"
#include "Models/Graphemes.h"
#include "Models/LineBreaks.h"
#include "Models/TextTail.h"
#include "RunCoordinator.h"
#include "Services/BuildFailureText.h"
#include "Services/BuildServicing.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "Services/UserNotificationServicing.h"

namespace {

const QString stoppedByUser = QStringLiteral("Stopped by user.");
const QString forceStoppedByUser = QStringLiteral("Force stopped by user.");

bool isStoppable(RunnerActivity::Kind kind)
{
    switch (kind) {
    case RunnerActivity::Kind::preparing:
    case RunnerActivity::Kind::building:
    case RunnerActivity::Kind::launching:
    case RunnerActivity::Kind::running:
        return true;
    case RunnerActivity::Kind::stopping:
    case RunnerActivity::Kind::idle:
    case RunnerActivity::Kind::failed:
        break;
    }
    return false;
}

const QString ellipsis = QStringLiteral("\u2026");

qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// At most `byteCount` bytes of UTF-8 of the text: all of it when it fits; else its first line, a
// line "…" and its end from a line start, so the record still begins with what the first line
// says; else, when the first line alone would take half of it, "…" and the end.
QString keptText(const QString &text, qsizetype byteCount)
{
    if (utf8Size(text) <= byteCount)
        return text;
    qsizetype firstLineEnd = 0;
    while (firstLineEnd < text.size() && !LineBreaks::isLineBreak(text.at(firstLineEnd).unicode()))
        ++firstLineEnd;
    const QString joint
            = text.first(firstLineEnd) + QLatin1Char('\n') + ellipsis + QLatin1Char('\n');
    if (firstLineEnd < text.size() && utf8Size(joint) <= byteCount / 2) {
        const QStringView rest = QStringView(text).sliced(firstLineEnd);
        const qsizetype start = TextTail::fittingStart(rest, byteCount - utf8Size(joint));
        return joint + rest.sliced(TextTail::nextLineStart(rest, start)).toString();
    }
    return ellipsis + text.sliced(TextTail::fittingStart(text, byteCount - utf8Size(ellipsis)));
}

// A log that could not be written is said where the run's end is recorded, or nobody would know
// why it is missing.
QString withLogWriteFailure(const QString &message, const RunLogStore &logStore, QChar separator)
{
    const std::optional<PrivateFiles::WriteError> error = logStore.lastWriteError();
    if (!error)
        return message;
    return message + separator + QStringLiteral("The run log was not saved. ")
            + error->description();
}

} // namespace

RunCoordinator::FailureText RunCoordinator::failureText(const QString &description)
{
    FailureText text;
    text.fullDescription = description.trimmed();
    if (text.fullDescription.isEmpty())
        text.fullDescription = QStringLiteral("Unknown error");
    const QStringList lines = LineBreaks::nonEmptyLines(text.fullDescription);
    text.summary = lines.isEmpty() ? QStringLiteral("Unknown error") : lines.constFirst();
    text.message = Graphemes::truncated(text.fullDescription, failureMessageCharacterCount);
    text.recordedDescription = keptText(text.fullDescription, recordedFailureDescriptionByteCount);
    return text;
}

std::optional<qint32> RunCoordinator::terminationStatus(const BuildServiceError &error)
{
    const std::optional<CommandRunnerError> &commandError = error.commandError;
    if (commandError && commandError->kind == CommandRunnerError::Kind::nonZeroExit
        && commandError->result)
        return commandError->result->terminationStatus;
    return std::nullopt;
}

std::optional<qint32> RunCoordinator::terminationStatus(const ExecutionError &error)
{
    if (const auto *commandError = error.as<CommandRunnerError>()) {
        if (commandError->kind == CommandRunnerError::Kind::nonZeroExit && commandError->result)
            return commandError->result->terminationStatus;
        return std::nullopt;
    }
    if (const auto *sessionError = error.as<StreamingProcessSessionError>()) {
        if (sessionError->kind == StreamingProcessSessionError::Kind::exitedBeforeExpectedOutput
            && sessionError->termination) {
            return sessionError->termination->terminationStatus;
        }
    }
    return std::nullopt;
}

void RunCoordinator::cancelPendingWork()
{
    // The workflow's token reaches the build and the driver's step in flight.
    if (m_workflowTask)
        m_workflowTask->request_stop();
}

void RunCoordinator::stop()
{
    // A completion in progress has already ended the operation.
    if (!isStoppable(m_activity.kind()) || m_isCompleting)
        return;
    const std::optional<QUuid> token = m_runToken;
    const std::shared_ptr<ExecutionSession> session = m_session;
    m_stopWasRequested = true;
    setActivity(RunnerActivity::stopping());
    if (token)
        m_operationStore->markStopping(*token);
    cancelPendingWork();
    if (session) {
        session->requestStop();
        followUpStop(QPointer(this), session, token);
    } else if (!m_workflowTask) {
        completeStopped(token, stoppedByUser);
    }
}

QCoro::Task<> RunCoordinator::followUpStop(QPointer<RunCoordinator> self,
                                           std::shared_ptr<ExecutionSession> session,
                                           std::optional<QUuid> token)
{
    co_await session->stop();
    if (self && self->m_runToken == token
        && self->m_activity.kind() == RunnerActivity::Kind::stopping)
        self->completeStopped(token, stoppedByUser);
}

void RunCoordinator::forceStop()
{
    if (!m_activity.isBusy() || m_isCompleting)
        return;
    const std::optional<QUuid> token = m_runToken;
    const std::shared_ptr<ExecutionSession> session = m_session;
    m_stopWasRequested = true;
    setActivity(RunnerActivity::stopping());
    if (token)
        m_operationStore->markStopping(*token);
    cancelPendingWork();
    if (session)
        session->requestStop();
    completeStopped(token, forceStoppedByUser);
    if (session)
        forceStopInBackground(session);
}

QCoro::Task<> RunCoordinator::forceStopInBackground(std::shared_ptr<ExecutionSession> session)
{
    co_await session->forceStop();
}

void RunCoordinator::resetForCompletion()
{
    m_isCompleting = true;
    m_workflowTask.reset();
    if (m_monitorTask)
        m_monitorTask->request_stop();
    m_monitorTask.reset();
    m_session.reset();
    setLaunchedProcessIdentifier(std::nullopt);
}

void RunCoordinator::finishLog(const QString &text)
{
    m_logStore->append(u"\n");
    m_logStore->append(text);
    m_logStore->setComplete(true);
    m_logStore->flush();
    m_logStore->pruneOperationLogs();
}

void RunCoordinator::recordCompletion(const std::optional<QUuid> &token,
                                      RunnerOperationOutcome outcome,
                                      const QString &message)
{
    if (!token)
        return;
    const std::optional<RunnerOperation> operation = activeOperation();
    if (operation && operation->id == *token)
        setLastCompletion(RunnerOperationCompletion{*operation, outcome, message, now()});
}

void RunCoordinator::recordOperationCompletion(const QUuid &token,
                                               RunnerOperationOutcome outcome,
                                               const QString &message,
                                               std::optional<qint32> status)
{
    const QDateTime at = now();
    m_operationStore->updateRecord(token, [&](RunnerOperationRecord &record) {
        record.complete(outcome,
                        at,
                        message,
                        outcome == RunnerOperationOutcome::failed ? status : std::nullopt);
    });
}

void RunCoordinator::endCompletion(const RunnerActivity &activity)
{
    // The final activity comes first: the progress panels and the status answer read the
    // outcome while the operation is still the active one.
    setActivity(activity);
    m_runToken.reset();
    setActiveOperationContext(std::nullopt);
    m_simulatorReservations.useChanged();
    m_stopWasRequested = false;
    m_isCompleting = false;
}

void RunCoordinator::completeSucceeded(const QUuid &token, const QString &message)
{
    if (!m_runToken || *m_runToken != token)
        return;
    resetForCompletion();
    const QString recorded = withLogWriteFailure(message, *m_logStore, QLatin1Char(' '));
    recordCompletion(token, RunnerOperationOutcome::succeeded, recorded);
    recordOperationCompletion(token, RunnerOperationOutcome::succeeded, recorded, std::nullopt);
    endCompletion(RunnerActivity::idle());
}

void RunCoordinator::completeStopped(const std::optional<QUuid> &token, const QString &message)
{
    if (m_runToken != token)
        return;
    resetForCompletion();
    finishLog(message + QLatin1Char('\n'));
    const QString recorded = withLogWriteFailure(message, *m_logStore, QLatin1Char(' '));
    recordCompletion(token, RunnerOperationOutcome::stopped, recorded);
    if (token)
        recordOperationCompletion(*token, RunnerOperationOutcome::stopped, recorded, std::nullopt);
    endCompletion(RunnerActivity::idle());
}

void RunCoordinator::completeFailed(const QString &description,
                                    std::optional<qint32> status,
                                    const QUuid &token,
                                    const RunnerConfiguration &configuration,
                                    const BuildFailureText *buildFailure)
{
    if (!m_runToken || *m_runToken != token)
        return;
    resetForCompletion();
    const FailureText text = failureText(description);
    m_fullFailureDescription = text.recordedDescription;
    finishLog(QStringLiteral("FAILED\n")
              + (buildFailure ? buildFailure->logText : text.recordedDescription)
              + QLatin1Char('\n'));
    recordCompletion(token,
                     RunnerOperationOutcome::failed,
                     withLogWriteFailure(text.summary, *m_logStore, QLatin1Char(' ')));
    // The note goes last, so it stays when the cap on the recorded text cuts the middle.
    recordOperationCompletion(
            token,
            RunnerOperationOutcome::failed,
            keptText(withLogWriteFailure(text.recordedDescription, *m_logStore, QLatin1Char('\n')),
                     recordedFailureDescriptionByteCount),
            status);
    endCompletion(RunnerActivity::failed(buildFailure ? buildFailure->headline : text.message));
    if (m_notificationService && m_failureNotificationsEnabled && m_failureNotificationsEnabled())
        m_notificationService->notifyRunFailure(ControlCharacters::escaped(configuration.name),
                                                text.summary);
}
