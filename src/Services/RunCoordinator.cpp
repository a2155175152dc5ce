/*
 * Builds the coordinator from its Services and admits new operations: admissionRefusal decides
 * whether a configuration may start, and start commits the operation in one sequence with no
 * suspension. The run token m_runToken names the current operation, and the workflow's isCurrent
 * checks compare against it. The host setters publish each piece of state only when it changes.
 * The simulator reservations ask isSimulatorInUse, which reads both the admitting identifier and
 * the active context, so start calls useChanged after it changes either one.
 */
#include "RunCoordinator.h"

#include "Platform/SoftAssert.h"
#include "Services/QuillstemPreferences.h"
#include "Services/UserNotificationServicing.h"

#include <QMetaObject>

// Members are built in declaration order, and m_recorder is declared before m_workflow. The
// recorder pointer handed to the workflow therefore refers to a constructed recorder. Without a
// clock, the recorder reads the system time in UTC.
RunCoordinator::RunCoordinator(Services services, QObject *parent)
    : QObject(parent)
    , m_recorder(services.logStore,
                 services.operationStore,
                 services.clock ? std::move(services.clock)
                                : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_workflow(std::make_unique<RunWorkflow>(
              RunWorkflow::Services{std::move(services.buildService),
                                    std::move(services.launchSettingsReader),
                                    std::move(services.driverRegistry)},
              static_cast<RunWorkflowHost *>(this),
              &m_recorder))
    , m_notificationService(std::move(services.notificationService))
    , m_failureNotificationsEnabled(std::move(services.failureNotificationsEnabled))
    , m_simulatorReservations(
              [this](const QString &identifier) { return isSimulatorInUse(identifier); })
{
    // Only some members of services were moved from. The two store pointers were copied and are
    // still readable here.
    QS_SOFT_ASSERT(services.logStore && services.operationStore && m_workflow->hasServices());
}

// The workflow goes with the coordinator, and its steps hold it weakly: they end quietly then.
RunCoordinator::~RunCoordinator() = default;

// Both conditions must hold. When the given token is none, it matches only while no operation is
// current.
bool RunCoordinator::isStopping(const std::optional<QUuid> &token) const
{
    return m_runToken == token && m_activity.kind() == RunnerActivity::Kind::stopping;
}

std::optional<RunnerOperation> RunCoordinator::activeOperation() const
{
    if (!m_activeOperationContext)
        return std::nullopt;
    return m_activeOperationContext->operation;
}

// Setting the same activity twice emits once, so subscribers may call back in without looping.
void RunCoordinator::setActivity(const RunnerActivity &activity)
{
    if (m_activity == activity)
        return;
    m_activity = activity;
    Q_EMIT activityChanged(m_activity);
}

void RunCoordinator::setLaunchedProcessIdentifier(std::optional<qint32> processIdentifier)
{
    if (m_launchedProcessIdentifier == processIdentifier)
        return;
    m_launchedProcessIdentifier = processIdentifier;
    Q_EMIT launchedProcessIdentifierChanged(m_launchedProcessIdentifier);
}

void RunCoordinator::setActiveOperationContext(std::optional<RunnerOperationContext> context)
{
    if (m_activeOperationContext == context)
        return;
    m_activeOperationContext = std::move(context);
    Q_EMIT activeOperationContextChanged(m_activeOperationContext);
}

void RunCoordinator::setLastCompletion(std::optional<RunnerOperationCompletion> completion)
{
    if (m_lastCompletion == completion)
        return;
    m_lastCompletion = std::move(completion);
    Q_EMIT lastCompletionChanged(m_lastCompletion);
}

std::optional<RunCoordinatorStartError> RunCoordinator::admissionRefusal(
        const RunnerConfiguration &configuration) const
{
    // Starts are also refused while one is being admitted or while a completion is still telling
    // its subscribers, even when the activity itself is not busy.
    if (m_activity.isBusy() || m_isAdmissionInProgress || m_isCompleting)
        return RunCoordinatorStartError::busy();
    const RunDestination &destination = configuration.destination;
    // A simulator that the reservations close to runs is refused by name, just like a destination
    // that cannot run at all.
    if (!destination.isRunnable()
        || (destination.kind() == RunDestinationKind::simulator
            && m_simulatorReservations.isClosedToRuns(destination.identifier)))
        return RunCoordinatorStartError::destinationUnavailable(destination.name);
    return std::nullopt;
}

std::expected<QUuid, RunCoordinatorStartError> RunCoordinator::start(
        const RunnerConfiguration &configuration,
        RunnerWorkflowKind kind,
        ExecutionMode mode,
        RunnerOperationOrigin origin,
        bool trustConfirmationBypassed)
{
    if (const std::optional<RunCoordinatorStartError> refusal = admissionRefusal(configuration))
        return std::unexpected(*refusal);
    const RunDestination &destination = configuration.destination;
    const bool isSimulator = destination.kind() == RunDestinationKind::simulator;

    // From here to the return nothing suspends, so no other start, stop or command can come in
    // between; while it runs the operation counts as busy and its simulator as in use.
    m_isAdmissionInProgress = true;
    // Set before the context exists, so the simulator already counts as in use while the operation
    // is not yet published.
    m_admittingSimulatorDestinationIdentifier
            = isSimulator ? std::optional(destination.identifier) : std::nullopt;
    m_simulatorReservations.useChanged();

    const QUuid operationID = QUuid::createUuid();
    // The token becomes current before anything is published, so a subscriber's isCurrent or stop
    // sees the new operation.
    m_runToken = operationID;

    RunnerOperation operation;
    operation.id = operationID;
    operation.kind = kind;
    operation.configurationID = configuration.id;
    operation.configurationName = configuration.name;
    operation.startedAt = m_recorder.now();
    operation.trustConfirmationBypassed = trustConfirmationBypassed;

    setActiveOperationContext(RunnerOperationContext{operation, configuration, origin});
    // The context now answers isSimulatorInUse as well, so listeners are told again.
    m_simulatorReservations.useChanged();

    // The previous operation's completion and failure text go before the new one is announced.
    setLastCompletion(std::nullopt);
    m_fullFailureDescription.reset();
    m_stopWasRequested = false;
    setLaunchedProcessIdentifier(std::nullopt);

    // The record and the log exist before the activity tells anyone that the operation can be
    // stopped, so that a stop from a subscriber finds both.
    m_recorder.begin(operation, configuration);
    setActivity(RunnerActivity::preparing());

    // A subscriber to the preparing activity may stop the operation. With no session and no steps
    // in flight, it completes at once and clears the token, so this check keeps the workflow from
    // starting an operation that has already ended. The id is still returned.
    if (isCurrent(operationID))
        m_workflow->start(operationID, configuration, kind, mode);

    m_isAdmissionInProgress = false;
    m_admittingSimulatorDestinationIdentifier.reset();
    m_simulatorReservations.useChanged();
    return operationID;
}

// An id that is not the active operation's, for example one that has already ended, does nothing.
void RunCoordinator::stop(const QUuid &operationID)
{
    const std::optional<RunnerOperation> operation = activeOperation();
    if (operation && operation->id == operationID)
        stop();
}

bool RunCoordinator::isSimulatorInUse(const QString &identifier) const
{
    // An empty admitting identifier never matches. A set one matches only on equal text.
    if (m_admittingSimulatorDestinationIdentifier == identifier)
        return true;
    if (!m_activeOperationContext)
        return false;
    const RunDestination &destination = m_activeOperationContext->configuration.destination;
    return destination.kind() == RunDestinationKind::simulator
            && destination.identifier == identifier;
}

std::function<bool()> RunCoordinator::failureNotificationTest(
        const QObject *shell, const QuillstemPreferences *preferences)
{
    // Both objects are held weakly. Once either is destroyed the test answers false, and the
    // preference is read at each call rather than captured.
    return [shell = QPointer<const QObject>(shell),
            preferences = QPointer<const QuillstemPreferences>(preferences)] {
        return shell && preferences && preferences->failureNotificationsEnabled();
    };
}
