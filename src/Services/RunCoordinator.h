#pragma once

#include "Execution/ExecutionMode.h"
#include "Execution/ExecutionSession.h"
#include "Models/RunnerActivity.h"
#include "Models/RunnerConfiguration.h"
#include "Models/RunnerOperationCompletion.h"
#include "Models/RunnerOperationContext.h"
#include "Services/RunCoordinatorStartError.h"
#include "Services/RunOperationRecorder.h"
#include "Services/RunWorkflow.h"
#include "Services/RunWorkflowHost.h"
#include "Services/SimulatorDestinationReservations.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class BuildServicing;
class ExecutionDriverRegistry;
class QuillstemPreferences;
class RunLogStore;
class RunnerOperationStore;
class UserNotificationServicing;
struct HeadlinedFailure;

// The only owner of the current build or run. It admits one operation at a time, gives it its id
// (the run token), hands it to its workflow (`RunWorkflow`: build, install, launch), watches the
// launched application's life, stops it on request and decides how it ended, written down by the
// `RunOperationRecorder` in the history and the run log and published in its own state.
// Everything the windows, the status item and the command service know about the current
// operation they read here. Main thread only.
//
// Every continuation of an operation carries the token it was made with and does nothing once
// that token is no longer current, so the first completion of an operation wins and a late
// result, a late exit or a stale follow-up changes nothing.
class RunCoordinator : public QObject, private RunWorkflowHost
{
    Q_OBJECT
    Q_PROPERTY(RunnerActivity activity READ activity NOTIFY activityChanged)
    Q_PROPERTY(std::optional<qint32> launchedProcessIdentifier READ launchedProcessIdentifier NOTIFY
                       launchedProcessIdentifierChanged)
    Q_PROPERTY(std::optional<RunnerOperationContext> activeOperationContext READ
                       activeOperationContext NOTIFY activeOperationContextChanged)
    Q_PROPERTY(std::optional<RunnerOperationCompletion> lastCompletion READ lastCompletion NOTIFY
                       lastCompletionChanged)

public:
    using Clock = RunOperationRecorder::Clock;
    // Default: the scheme file next to the container (SchemeSettingsReader).
    using LaunchSettingsReader = RunWorkflow::LaunchSettingsReader;

    // What the coordinator works with. The two stores must outlive it; the services are shared.
    struct Services
    {
        RunLogStore *logStore = nullptr;
        RunnerOperationStore *operationStore = nullptr;
        std::shared_ptr<BuildServicing> buildService;
        LaunchSettingsReader launchSettingsReader;
        std::shared_ptr<ExecutionDriverRegistry> driverRegistry;
        std::shared_ptr<UserNotificationServicing> notificationService;
        // Asked once per failure, right before the notification would be posted.
        std::function<bool()> failureNotificationsEnabled;
        // Now, in UTC. Default: the system clock.
        Clock clock;
    };

    explicit RunCoordinator(Services services, QObject *parent = nullptr);
    ~RunCoordinator() override;

    RunnerActivity activity() const { return m_activity; }
    std::optional<qint32> launchedProcessIdentifier() const { return m_launchedProcessIdentifier; }
    std::optional<RunnerOperationContext> activeOperationContext() const
    {
        return m_activeOperationContext;
    }
    std::optional<RunnerOperationCompletion> lastCompletion() const { return m_lastCompletion; }
    // The operation of the active context.
    std::optional<RunnerOperation> activeOperation() const;
    // The whole failure text of the most recent failed operation, cleared by the next start.
    std::optional<QString> fullFailureDescription() const { return m_fullFailureDescription; }

    // Why start() would refuse the configuration now; none when it would admit it. What the
    // application asks before it puts the trust question.
    std::optional<RunCoordinatorStartError> admissionRefusal(
            const RunnerConfiguration &configuration) const;
    // Admits and commits a new operation without suspending: on return it is current, recorded
    // in the history and the log and published, and its workflow starts from the event loop.
    [[nodiscard]] std::expected<QUuid, RunCoordinatorStartError> start(
            const RunnerConfiguration &configuration,
            RunnerWorkflowKind kind,
            ExecutionMode mode,
            RunnerOperationOrigin origin,
            bool trustConfirmationBypassed);
    // Asks the current operation to stop; it completes once the step in progress has ended.
    void stop();
    // Ends the current operation at once; a launched application is forced to end behind it.
    void forceStop();
    // stop(), when that operation is the current one.
    void stop(const QUuid &operationID);
    // stop(), for a reason that is not the user's: its record and log end with `reason`.
    void stopBecause(const QString &reason);
    // For quitting, once an operation asked to stop has had its moment to end: it ends as
    // stopped now, rather than left "stopping" for the next start to read as cut off.
    void completeStopForQuit();

    // The simulators being deleted and those deleted during this launch, for the simulator
    // manager and the reconciliation after a listing. A simulator is in use while a run is being
    // admitted for it or the current operation runs on it; besides the changes of the
    // reservations, their signal is also sent at the beginning and the end of an admission, when
    // an operation is committed and when the current operation ends.
    SimulatorDestinationReservations *simulatorReservations() { return &m_simulatorReservations; }
    const SimulatorDestinationReservations *simulatorReservations() const
    {
        return &m_simulatorReservations;
    }

    // The failure-notification test the application shell hands in: the preference as it is at
    // each call while the shell exists, false once it is gone.
    static std::function<bool()> failureNotificationTest(const QObject *shell,
                                                         const QuillstemPreferences *preferences);

Q_SIGNALS:
    void activityChanged(const RunnerActivity &activity);
    void launchedProcessIdentifierChanged(std::optional<qint32> processIdentifier);
    void activeOperationContextChanged(const std::optional<RunnerOperationContext> &context);
    void lastCompletionChanged(const std::optional<RunnerOperationCompletion> &completion);

private:
    // The workflow's host.
    bool isCurrent(const QUuid &token) const override { return m_runToken == token; }
    bool isStopRequested() const override { return m_stopWasRequested; }
    bool isStopping(const std::optional<QUuid> &token) const override;
    void setActivity(const RunnerActivity &activity) override;
    void setLaunchedProcessIdentifier(std::optional<qint32> processIdentifier) override;
    // The three ends of an operation. Each first compares its token with the current one.
    void completeSucceeded(const QUuid &token, const QString &message) override;
    void completeStopped(const std::optional<QUuid> &token, const QString &message) override;
    // A headlined failure's text replaces the description's first 500 characters as the
    // activity's message (its headline) and the description in the log's FAILED block (the log
    // already holds the output).
    void completeFailed(const QString &description,
                        std::optional<qint32> status,
                        const QUuid &token,
                        const RunnerConfiguration &configuration,
                        const HeadlinedFailure *headlined = nullptr) override;

    bool isSimulatorInUse(const QString &identifier) const;
    void setActiveOperationContext(std::optional<RunnerOperationContext> context);
    void setLastCompletion(std::optional<RunnerOperationCompletion> completion);

    // Marks the operation stopping and cancels its steps; the session to stop, if any.
    std::shared_ptr<ExecutionSession> beginStopping();
    void resetForCompletion();
    void recordCompletion(const std::optional<QUuid> &token,
                          RunnerOperationOutcome outcome,
                          const QString &message);
    void endCompletion(const RunnerActivity &activity);

    RunOperationRecorder m_recorder;
    std::unique_ptr<RunWorkflow> m_workflow;
    std::shared_ptr<UserNotificationServicing> m_notificationService;
    std::function<bool()> m_failureNotificationsEnabled;

    RunnerActivity m_activity = RunnerActivity::idle();
    std::optional<qint32> m_launchedProcessIdentifier;
    std::optional<RunnerOperationContext> m_activeOperationContext;
    std::optional<RunnerOperationCompletion> m_lastCompletion;
    std::optional<QString> m_fullFailureDescription;

    std::optional<QUuid> m_runToken;
    bool m_stopWasRequested = false;
    // Why the operation stops when it is not the user's doing.
    QString m_stopReason;
    bool m_isAdmissionInProgress = false;
    // A completion is telling its subscribers; a start from one of them would be undone by the
    // rest of that completion.
    bool m_isCompleting = false;
    std::optional<QString> m_admittingSimulatorDestinationIdentifier;
    SimulatorDestinationReservations m_simulatorReservations;
};
