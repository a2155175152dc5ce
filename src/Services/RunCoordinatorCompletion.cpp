#include "Execution/ExecutionDriverRegistry.h"
#include "Execution/ExecutionError.h"
#include "Models/Graphemes.h"
#include "Models/LineBreaks.h"
#include "RunCoordinator.h"
#include "Services/BuildServicing.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "Services/UserNotificationServicing.h"

#include <QTextBoundaryFinder>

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

qsizetype utf8Length(char32_t codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// The end of the text that fits into `byteCount` bytes of UTF-8 with a leading "…", cut where a
// character begins.
QString keptTail(const QString &text, qsizetype byteCount)
{
    if (text.toUtf8().size() <= byteCount)
        return text;
    const QString ellipsis = QStringLiteral("\u2026");
    qsizetype budget = byteCount - ellipsis.toUtf8().size();
    qsizetype start = text.size();
    while (start > 0) {
        qsizetype previous = start - 1;
        char32_t codePoint = text.at(previous).unicode();
        if (QChar::isLowSurrogate(codePoint) && previous > 0
            && text.at(previous - 1).isHighSurrogate()) {
            --previous;
            codePoint = QChar::surrogateToUcs4(text.at(previous), text.at(previous + 1));
        }
        const qsizetype length = utf8Length(codePoint);
        if (length > budget)
            break;
        budget -= length;
        start = previous;
    }
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(start);
    if (!characters.isAtBoundary())
        start = characters.toNextBoundary();
    return ellipsis + text.mid(start);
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
    text.recordedDescription = keptTail(text.fullDescription, recordedFailureDescriptionByteCount);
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
    Q_EMIT simulatorDestinationLifecycleChanged();
    m_stopWasRequested = false;
    m_isCompleting = false;
}

void RunCoordinator::completeSucceeded(const QUuid &token, const QString &message)
{
    if (!m_runToken || *m_runToken != token)
        return;
    resetForCompletion();
    recordCompletion(token, RunnerOperationOutcome::succeeded, message);
    recordOperationCompletion(token, RunnerOperationOutcome::succeeded, message, std::nullopt);
    endCompletion(RunnerActivity::idle());
}

void RunCoordinator::completeStopped(const std::optional<QUuid> &token, const QString &message)
{
    if (m_runToken != token)
        return;
    resetForCompletion();
    finishLog(message + QLatin1Char('\n'));
    recordCompletion(token, RunnerOperationOutcome::stopped, message);
    if (token)
        recordOperationCompletion(*token, RunnerOperationOutcome::stopped, message, std::nullopt);
    endCompletion(RunnerActivity::idle());
}

void RunCoordinator::completeFailed(const QString &description,
                                    std::optional<qint32> status,
                                    const QUuid &token,
                                    const RunnerConfiguration &configuration)
{
    if (!m_runToken || *m_runToken != token)
        return;
    resetForCompletion();
    const FailureText text = failureText(description);
    m_fullFailureDescription = text.recordedDescription;
    finishLog(QStringLiteral("FAILED\n") + text.recordedDescription + QLatin1Char('\n'));
    recordCompletion(token, RunnerOperationOutcome::failed, text.summary);
    recordOperationCompletion(
            token, RunnerOperationOutcome::failed, text.recordedDescription, status);
    endCompletion(RunnerActivity::failed(text.message));
    if (m_notificationService && m_failureNotificationsEnabled && m_failureNotificationsEnabled())
        m_notificationService->notifyRunFailure(configuration.name, text.summary);
}
