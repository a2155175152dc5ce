#pragma once

#include "Execution/ExecutionMode.h"
#include "Execution/ExecutionPhase.h"
#include "Execution/ExecutionSession.h"
#include "Models/LaunchSettings.h"
#include "Models/ProjectContainerKind.h"
#include "Models/RunnerActivity.h"
#include "Models/RunnerConfiguration.h"
#include "Models/RunnerOperationCompletion.h"
#include "Models/RunnerOperationContext.h"
#include "Process/ProcessRunning.h"
#include "Services/RunCoordinatorStartError.h"
#include "Services/SimulatorDestinationReservations.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

struct BuildFailureText;
struct BuildServiceError;
class BuildServicing;
class ExecutionDriverRegistry;
class QuillstemPreferences;
class RunLogStore;
class RunnerOperationStore;
class UserNotificationServicing;
struct ExecutionError;

// The only owner of the current build or run. It admits one operation at a time, gives it its id
// (the run token), walks it through build, install, launch and the application's life, stops it
// on request and records how it ended in the history, the run log and its own published state.
// Everything the windows, the status item and the command service know about the current
// operation they read here. Main thread only.
//
// Every continuation of an operation carries the token it was made with and does nothing once
// that token is no longer current, so the first completion of an operation wins and a late
// result, a late exit or a stale follow-up changes nothing.
class RunCoordinator : public QObject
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
    using Clock = std::function<QDateTime()>;
    // The scheme's launch arguments and environment; empty when the scheme cannot be read.
    // Default: the scheme file next to the container (SchemeSettingsReader).
    using LaunchSettingsReader = std::function<LaunchSettings(
            const QString &containerPath, ProjectContainerKind kind, const QString &scheme)>;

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

    // The three texts of a failure.
    struct FailureText
    {
        // The first line: the last completion's message and the notification's body.
        QString summary;
        // The first 500 characters: the failed activity's message.
        QString message;
        // Trimmed at both ends, "Unknown error" when nothing is left.
        QString fullDescription;
        // What the history, the log and fullFailureDescription keep of it: a build's whole
        // output can be the description, so at most 64 KiB: its first line, a line "…" and its
        // end (only "…" and its end when the first line alone is too long).
        QString recordedDescription;

        bool operator==(const FailureText &) const = default;
    };

    static constexpr qsizetype failureMessageCharacterCount = 500;
    static constexpr qsizetype recordedFailureDescriptionByteCount = 64 * 1024;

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

    static FailureText failureText(const QString &description);
    // The exit status a failure carries: a non-zero exit of a command, or the launch tool's end
    // before it confirmed the launch.
    static std::optional<qint32> terminationStatus(const BuildServiceError &error);
    static std::optional<qint32> terminationStatus(const ExecutionError &error);
    // The launch environment without names no child can be given: empty, or holding "=" or NUL.
    static QMap<QString, QString> launchEnvironment(const LaunchSettings &inherited,
                                                    const QMap<QString, QString> &overrides);

Q_SIGNALS:
    void activityChanged(const RunnerActivity &activity);
    void launchedProcessIdentifierChanged(std::optional<qint32> processIdentifier);
    void activeOperationContextChanged(const std::optional<RunnerOperationContext> &context);
    void lastCompletionChanged(const std::optional<RunnerOperationCompletion> &completion);

private:
    using OutputHandler = ProcessRunning::OutputHandler;

    bool isCurrent(const QUuid &token) const { return m_runToken == token; }
    bool isSimulatorInUse(const QString &identifier) const;
    QDateTime now() const;
    void setActivity(const RunnerActivity &activity);
    void setLaunchedProcessIdentifier(std::optional<qint32> processIdentifier);
    void setActiveOperationContext(std::optional<RunnerOperationContext> context);
    void setLastCompletion(std::optional<RunnerOperationCompletion> completion);

    // The log output function of one operation: every chunk, from any thread, reaches the log
    // in arrival order while that operation's log is open.
    OutputHandler logOutputHandler(const QUuid &operationID) const;
    void succeedStage(const QUuid &token, RunnerOperationStage stage, const QString &message);
    void beginRecordStage(const QUuid &token, RunnerOperationStage stage, const QString &message);

    static QCoro::Task<> runWorkflow(QPointer<RunCoordinator> self,
                                     QUuid operationID,
                                     RunnerConfiguration configuration,
                                     RunnerWorkflowKind kind,
                                     ExecutionMode mode,
                                     std::stop_token stopToken,
                                     OutputHandler onOutput);
    static QCoro::Task<> monitor(QPointer<RunCoordinator> self,
                                 std::shared_ptr<ExecutionSession> session,
                                 QUuid token,
                                 RunnerConfiguration configuration,
                                 std::stop_token cancelled);
    static QCoro::Task<> followUpStop(QPointer<RunCoordinator> self,
                                      std::shared_ptr<ExecutionSession> session,
                                      std::optional<QUuid> token);
    static QCoro::Task<> forceStopInBackground(std::shared_ptr<ExecutionSession> session);

    void beginExecutionPhase(ExecutionPhase phase, const QUuid &token);
    void handOver(std::shared_ptr<ExecutionSession> session,
                  const QUuid &token,
                  const RunnerConfiguration &configuration,
                  const QString &bundleIdentifier);
    void startMonitoring(std::shared_ptr<ExecutionSession> session,
                         const QUuid &token,
                         const RunnerConfiguration &configuration);
    void handleExit(const ExecutionTermination &termination,
                    const QUuid &token,
                    const RunnerConfiguration &configuration);
    void cancelPendingWork();

    // The three ends of an operation. Each first compares its token with the current one.
    void completeSucceeded(const QUuid &token, const QString &message);
    void completeStopped(const std::optional<QUuid> &token, const QString &message);
    // A failed build's text replaces the description's first 500 characters as the activity's
    // message (its headline) and the description in the log's FAILED block (the log already
    // holds the output).
    void completeFailed(const QString &description,
                        std::optional<qint32> status,
                        const QUuid &token,
                        const RunnerConfiguration &configuration,
                        const BuildFailureText *buildFailure = nullptr);
    void resetForCompletion();
    void recordCompletion(const std::optional<QUuid> &token,
                          RunnerOperationOutcome outcome,
                          const QString &message);
    void recordOperationCompletion(const QUuid &token,
                                   RunnerOperationOutcome outcome,
                                   const QString &message,
                                   std::optional<qint32> status);
    void finishLog(const QString &text);
    void endCompletion(const RunnerActivity &activity);

    RunLogStore *m_logStore = nullptr;
    RunnerOperationStore *m_operationStore = nullptr;
    std::shared_ptr<BuildServicing> m_buildService;
    LaunchSettingsReader m_launchSettingsReader;
    std::shared_ptr<ExecutionDriverRegistry> m_driverRegistry;
    std::shared_ptr<UserNotificationServicing> m_notificationService;
    std::function<bool()> m_failureNotificationsEnabled;
    Clock m_clock;

    RunnerActivity m_activity = RunnerActivity::idle();
    std::optional<qint32> m_launchedProcessIdentifier;
    std::optional<RunnerOperationContext> m_activeOperationContext;
    std::optional<RunnerOperationCompletion> m_lastCompletion;
    std::optional<QString> m_fullFailureDescription;

    // The workflow and the exit monitor of the current operation, cancelled through these.
    std::optional<std::stop_source> m_workflowTask;
    std::optional<std::stop_source> m_monitorTask;
    std::shared_ptr<ExecutionSession> m_session;
    std::optional<QUuid> m_runToken;
    bool m_stopWasRequested = false;
    bool m_isAdmissionInProgress = false;
    // A completion is telling its subscribers; a start from one of them would be undone by the
    // rest of that completion.
    bool m_isCompleting = false;
    std::optional<QString> m_admittingSimulatorDestinationIdentifier;
    SimulatorDestinationReservations m_simulatorReservations;
};
