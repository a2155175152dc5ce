/*
 * Implements the stop requests and the three ways an operation ends. stop, stopBecause and
 * forceStop share beginStopping, which marks the operation stopping in memory and in the record
 * and cancels its steps. Each completion checks its token, then resetForCompletion raises
 * m_isCompleting and releases the workflow. The outcome is recorded in lastCompletion and by the
 * recorder, and endCompletion publishes the final activity before clearing the token and the
 * context. From reset to end, stop requests and starts coming from subscribers are refused.
 */
#include "Models/ControlCharacters.h"
#include "RunCoordinator.h"
#include "Services/HeadlinedFailure.h"
#include "Services/RunFailureText.h"
#include "Services/UserNotificationServicing.h"

#include <utility>

namespace {

const QString forceStoppedByUser = QStringLiteral("Force stopped by user.");

// A second stop while one is already stopping does nothing, as does a stop with nothing running or
// after a failure.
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

} // namespace

std::shared_ptr<ExecutionSession> RunCoordinator::beginStopping()
{
    // The token and session are read before the stopping activity is published, so the caller acts
    // on the operation that was being stopped.
    const std::optional<QUuid> token = m_runToken;
    std::shared_ptr<ExecutionSession> session = m_workflow->session();
    m_stopWasRequested = true;
    setActivity(RunnerActivity::stopping());
    if (token)
        m_recorder.markStopping(*token);
    m_workflow->cancelSteps();
    return session;
}

void RunCoordinator::stop()
{
    // A completion in progress has already ended the operation.
    if (!isStoppable(m_activity.kind()) || m_isCompleting)
        return;
    const std::optional<QUuid> token = m_runToken;
    const std::shared_ptr<ExecutionSession> session = beginStopping();
    // A session is stopped by the workflow, which completes later with this token. Cancelled steps
    // in flight end the operation themselves. With neither, nothing else would ever complete it,
    // so it completes here.
    if (session)
        m_workflow->stopSession(session, token);
    else if (!m_workflow->hasStepsInFlight())
        completeStopped(token, RunWorkflowHost::stoppedByUser());
}

void RunCoordinator::stopBecause(const QString &reason)
{
    if (!isStoppable(m_activity.kind()) || m_isCompleting)
        return;
    // The reason replaces the user message in completeStopped, which also clears it. For example,
    // a reason of "Simulator deleted." makes the log end with that line.
    m_stopReason = reason;
    stop();
}

void RunCoordinator::forceStop()
{
    // Gated by isBusy rather than isStoppable.
    if (!m_activity.isBusy() || m_isCompleting)
        return;
    const std::optional<QUuid> token = m_runToken;
    const std::shared_ptr<ExecutionSession> session = beginStopping();
    if (session)
        session->requestStop();
    // The operation is complete and idle before the session is force-ended in the background, so
    // the caller never waits for the application to exit.
    completeStopped(token, forceStoppedByUser);
    if (session)
        RunWorkflow::forceStopInBackground(session);
}

void RunCoordinator::completeStopForQuit()
{
    // Only an operation already asked to stop is ended here.
    if (m_activity.kind() != RunnerActivity::Kind::stopping || m_isCompleting)
        return;
    completeStopped(m_runToken, RunWorkflowHost::stoppedByUser());
}

void RunCoordinator::resetForCompletion()
{
    m_isCompleting = true;
    m_workflow->release();
    setLaunchedProcessIdentifier(std::nullopt);
}

void RunCoordinator::recordCompletion(const std::optional<QUuid> &token,
                                      RunnerOperationOutcome outcome,
                                      const QString &message)
{
    // With no token there is no operation to hand a completion to.
    if (!token)
        return;
    const std::optional<RunnerOperation> operation = activeOperation();
    if (operation && operation->id == *token)
        setLastCompletion(
                RunnerOperationCompletion{*operation, outcome, message, m_recorder.now()});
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
    // Cleared last, so a start or stop attempted by a subscriber of any signal above is refused.
    m_isCompleting = false;
}

void RunCoordinator::completeSucceeded(const QUuid &token, const QString &message)
{
    // A late or stale success changes nothing once another completion has won.
    if (!m_runToken || *m_runToken != token)
        return;
    resetForCompletion();
    const QString recorded = m_recorder.withLogWriteFailure(message, QStringLiteral(" "));
    recordCompletion(token, RunnerOperationOutcome::succeeded, recorded);
    m_recorder.completeRecord(token, RunnerOperationOutcome::succeeded, recorded, std::nullopt);
    endCompletion(RunnerActivity::idle());
}

void RunCoordinator::completeStopped(const std::optional<QUuid> &token, const QString &message)
{
    // The optionals are compared, so a missing token matches when no operation is current. The
    // operation still ends as idle, but without a record.
    if (m_runToken != token)
        return;
    resetForCompletion();
    // A pending stop reason wins over the message and is consumed, so it cannot leak into the next
    // stop.
    const QString said = m_stopReason.isEmpty() ? message : std::exchange(m_stopReason, QString());
    m_recorder.finishLog(said + QLatin1Char('\n'));
    const QString recorded = m_recorder.withLogWriteFailure(said, QStringLiteral(" "));
    recordCompletion(token, RunnerOperationOutcome::stopped, recorded);
    if (token)
        m_recorder.completeRecord(*token, RunnerOperationOutcome::stopped, recorded, std::nullopt);
    endCompletion(RunnerActivity::idle());
}

void RunCoordinator::completeFailed(const QString &description,
                                    std::optional<qint32> status,
                                    const QUuid &token,
                                    const RunnerConfiguration &configuration,
                                    const HeadlinedFailure *headlined)
{
    if (!m_runToken || *m_runToken != token)
        return;
    resetForCompletion();
    // The text supplies the summary for the completion and the notification, the message for the
    // activity, and the recorded description for the log and the record.
    const RunFailureText text = RunFailureText::make(description);
    // Kept for fullFailureDescription until the next start clears it.
    m_fullFailureDescription = text.recordedDescription;
    m_recorder.finishLog(QStringLiteral("FAILED\n")
                         + (headlined ? headlined->logText : text.recordedDescription)
                         + QLatin1Char('\n'));
    recordCompletion(token,
                     RunnerOperationOutcome::failed,
                     m_recorder.withLogWriteFailure(text.summary, QStringLiteral(" ")));
    // The note goes last, so it stays when the cap on the recorded text cuts the middle; an
    // empty line sets it apart from the output the description ends with, so that no reader
    // takes it for a line of the app's or of the build's.
    m_recorder.completeRecord(token,
                              RunnerOperationOutcome::failed,
                              RunFailureText::kept(m_recorder.withLogWriteFailure(
                                      text.recordedDescription, QStringLiteral("\n\n"))),
                              status);
    endCompletion(RunnerActivity::failed(headlined ? headlined->headline : text.message));
    // Posted after the coordinator is idle. The test is asked only when a service and a test both
    // exist, and the configuration name is escaped of control characters first.
    if (m_notificationService && m_failureNotificationsEnabled && m_failureNotificationsEnabled())
        m_notificationService->notifyRunFailure(ControlCharacters::escaped(configuration.name),
                                                text.summary);
}
