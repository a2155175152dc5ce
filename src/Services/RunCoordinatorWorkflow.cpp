/*
 * Drives an admitted run or build operation. runWorkflow takes the record and the log through the
 * preparing, build, install and launch stages. handOver stores the launched session and starts
 * monitor. handleExit turns the app's exit into the operation's completion. Almost every step
 * checks again that self exists and that operationID is still current, because each publication
 * can let a subscriber stop or replace the operation; once it is not current, the code returns
 * without touching state. Stops arrive through stopToken or m_stopWasRequested. Tool output is
 * moved onto the application thread and is appended only while its operation's log is open.
 */
#include "Execution/ExecutionDriver.h"
#include "Execution/ExecutionDriverRegistry.h"
#include "Execution/ExecutionError.h"
#include "Execution/ExecutionRequest.h"
#include "Models/ControlCharacters.h"
#include "Platform/ChildEnvironment.h"
#include "RunCoordinator.h"
#include "Services/BuildFailureText.h"
#include "Services/BuildServicing.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <coroutine>

namespace {

// One message is used for every stopped completion, whether the stop came from the token, from a
// cancellation error or from m_stopWasRequested.
const QString stoppedByUser = QStringLiteral("Stopped by user.");

// Resumes from the event loop behind everything already posted to the main thread: output that
// a tool's threads handed over before its result arrived is in the log once this returns.
struct PostedOutput
{
    // This is never ready, so co_await PostedOutput{} always suspends and passes through the event
    // loop, even when it is already on the main thread.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        // The resume is queued on the application object, so it runs after the appends that
        // logOutputHandler already posted to the same object.
        QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

} // namespace

// Overrides win over inherited entries of the same name. Filtering comes after the merge, so an
// override cannot bring in a name that ChildEnvironment rejects either.
QMap<QString, QString> RunCoordinator::launchEnvironment(const LaunchSettings &inherited,
                                                         const QMap<QString, QString> &overrides)
{
    QMap<QString, QString> environment = inherited.environment;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        environment.insert(it.key(), it.value());
    environment.removeIf(
            [](const auto &entry) { return !ChildEnvironment::isPassableName(entry.key()); });
    return environment;
}

// The handler captures a QPointer, not the store itself, so output that arrives after the store is
// destroyed is dropped.
RunCoordinator::OutputHandler RunCoordinator::logOutputHandler(const QUuid &operationID) const
{
    const QPointer<RunLogStore> store(m_logStore);
    return [store, operationID](CommandOutputStream, const QString &text) {
        auto append = [store, operationID, text] {
            // Output that comes after its operation's log was closed, or once the next
            // operation's log is open, belongs to no open log.
            if (store && store->currentOperationID() == operationID && !store->isComplete())
                store->append(text);
        };
        // On a tool's own thread the append is queued to the application thread. On that thread,
        // or when no application exists, it runs at once.
        QCoreApplication *application = QCoreApplication::instance();
        if (!application || QThread::currentThread() == application->thread())
            append();
        else
            QMetaObject::invokeMethod(application, std::move(append), Qt::QueuedConnection);
    };
}

// Both stage helpers stamp the change with now() and alter the record only through updateRecord,
// keyed by the operation token.
void RunCoordinator::succeedStage(const QUuid &token,
                                  RunnerOperationStage stage,
                                  const QString &message)
{
    const QDateTime at = now();
    m_operationStore->updateRecord(token, [&](RunnerOperationRecord &record) {
        record.setStageSucceeded(stage, at, message);
    });
}

void RunCoordinator::beginRecordStage(const QUuid &token,
                                      RunnerOperationStage stage,
                                      const QString &message)
{
    const QDateTime at = now();
    m_operationStore->updateRecord(
            token, [&](RunnerOperationRecord &record) { record.beginStage(stage, at, message); });
}

QCoro::Task<> RunCoordinator::runWorkflow(QPointer<RunCoordinator> self,
                                          QUuid operationID,
                                          RunnerConfiguration configuration,
                                          RunnerWorkflowKind kind,
                                          ExecutionMode mode,
                                          std::stop_token stopToken,
                                          OutputHandler onOutput)
{
    // Every step and every publication below can let a subscriber stop or end the operation.
    const auto current = [&] {
        // self is tested first, so a destroyed coordinator fails the check before isCurrent is
        // reached.
        return self && self->isCurrent(operationID);
    };
    if (!current())
        co_return;
    // A stop asked for before any stage began completes as stopped, and preparing is never
    // recorded as succeeded.
    if (stopToken.stop_requested()) {
        self->completeStopped(operationID, stoppedByUser);
        co_return;
    }

    self->succeedStage(
            operationID, RunnerOperationStage::preparing, QStringLiteral("Prepared build request"));
    if (!current())
        co_return;
    self->beginRecordStage(operationID, RunnerOperationStage::build, QStringLiteral("Building"));
    if (!current())
        co_return;
    self->m_logStore->beginStage(RunnerOperationStage::build);
    self->setActivity(RunnerActivity::building());
    if (!current())
        co_return;

    // The build's output starts here in the log: the headline of a failure is looked for in it.
    const qsizetype buildLogStart = self->m_logStore->text().size();
    // The local shared_ptr keeps the build service alive across the suspension, even if the
    // coordinator replaces or drops its own.
    const std::shared_ptr<BuildServicing> buildService = self->m_buildService;
    BuildServicing::Result built = co_await buildService->build(configuration, onOutput, stopToken);
    // This waits one event-loop turn so the build's last queued output is in the log before the
    // failure text is searched or the success line is appended.
    co_await PostedOutput{};
    if (!self)
        co_return;
    if (!built) {
        // A cancelled build is reported as a stop, not as a failure.
        if (built.error().isCancellation()) {
            self->completeStopped(operationID, stoppedByUser);
            co_return;
        }
        const QString &log = self->m_logStore->text();
        // qMin keeps the slice in range if the log is now shorter than it was when the build
        // started. For example, a start of 1200 against a log of 800 characters gives an empty
        // slice from 800.
        const std::optional<BuildFailureText> failure = BuildFailureText::make(
                built.error(), QStringView(log).sliced(qMin(buildLogStart, log.size())));
        // A recognised failure text supplies both the description and the parsed failure.
        // Otherwise the error's own description is used and no failure is passed.
        self->completeFailed(failure ? failure->description : built.error().description(),
                             terminationStatus(built.error()),
                             operationID,
                             configuration,
                             failure ? &*failure : nullptr);
        co_return;
    }
    // The token is checked after a successful build too, so a stop that came during the build
    // never goes on to install or launch.
    if (stopToken.stop_requested()) {
        self->completeStopped(operationID, stoppedByUser);
        co_return;
    }
    if (!current())
        co_return;

    const BuiltProduct product = std::move(*built);
    self->m_logStore->append(u"\n");
    self->m_logStore->append(QStringLiteral("Build succeeded: ") + product.appURL.toLocalFile()
                             + QLatin1Char('\n'));
    self->succeedStage(operationID, RunnerOperationStage::build, QStringLiteral("Build succeeded"));
    if (!current())
        co_return;

    // A build-only operation closes its log itself: it marks the log complete, flushes it and
    // prunes older logs, then reports success naming the configuration with its control characters
    // escaped.
    if (kind == RunnerWorkflowKind::build) {
        self->m_logStore->setComplete(true);
        self->m_logStore->flush();
        self->m_logStore->pruneOperationLogs();
        self->completeSucceeded(operationID,
                                QStringLiteral("Build succeeded for ")
                                        + ControlCharacters::escaped(configuration.name)
                                        + QLatin1Char('.'));
        co_return;
    }

    // Scheme launch settings are read only when the configuration inherits them. Otherwise the
    // arguments and environment start from the empty settings.
    const LaunchSettings inherited = configuration.inheritsSchemeLaunchSettings
            ? self->m_launchSettingsReader(configuration.container.path,
                                           configuration.container.kind,
                                           configuration.scheme)
            : LaunchSettings::empty();
    ExecutionRequest request;
    request.configuration = configuration;
    request.product = product;
    // Inherited arguments come first, then the configuration's additional ones.
    request.arguments = inherited.arguments + configuration.additionalLaunchArguments;
    request.environment = launchEnvironment(inherited, configuration.environmentOverrides);

    // A Mac destination has no install step, so it starts in the launch phase. Every other kind
    // starts by installing.
    const bool isMac = configuration.destination.kind() == RunDestinationKind::mac;
    self->beginExecutionPhase(isMac ? ExecutionPhase::launch : ExecutionPhase::install,
                              operationID);
    if (!current())
        co_return;

    // If no driver exists for the mode, the operation fails with no exit status.
    auto driver = self->m_driverRegistry->driver(mode);
    if (!driver) {
        self->completeFailed(
                driver.error().description(), std::nullopt, operationID, configuration);
        co_return;
    }
    const std::shared_ptr<ExecutionDriver> runDriver = std::move(*driver);
    // The phase handler holds only a QPointer. It goes back through beginExecutionPhase, which
    // makes its own current and stop checks.
    ExecutionDriver::PhaseHandler onPhase = [self, operationID](ExecutionPhase phase) {
        if (self)
            self->beginExecutionPhase(phase, operationID);
    };
    ExecutionDriver::StartResult started
            = co_await runDriver->start(request, onOutput, onPhase, stopToken);
    if (!started) {
        // start suspends, so the coordinator may be gone by now. Then nothing is recorded.
        if (!self)
            co_return;
        if (started.error().isCancellation())
            self->completeStopped(operationID, stoppedByUser);
        else
            self->completeFailed(started.error().description(),
                                 terminationStatus(started.error()),
                                 operationID,
                                 configuration);
        co_return;
    }

    std::shared_ptr<ExecutionSession> session = std::move(*started).pointer();
    // The session is handed over only while the operation is current and the token has no stop
    // request.
    if (current() && !stopToken.stop_requested()) {
        self->handOver(std::move(session), operationID, configuration, product.bundleIdentifier);
        co_return;
    }
    // Launched for an operation that was stopped or has ended meanwhile: nobody else would ever
    // stop this application.
    co_await session->stop();
    // stop() suspends as well, so self is checked again before completing.
    if (self)
        self->completeStopped(operationID, stoppedByUser);
}

void RunCoordinator::beginExecutionPhase(ExecutionPhase phase, const QUuid &token)
{
    // Once a stop was asked for, the operation stays "stopping" until it completes.
    if (!isCurrent(token) || m_stopWasRequested)
        return;
    // The record is read once. A stage that is already running is not begun again, so a repeated
    // phase callback changes nothing.
    const std::optional<RunnerOperationRecord> record = m_operationStore->record(token);
    const auto isRunning = [&](RunnerOperationStage stage) {
        const RunnerOperationStageResult *result = record ? record->stageResult(stage) : nullptr;
        return result && result->outcome == RunnerOperationStageOutcome::running;
    };

    // Launch first succeeds an install that is still running, so a non-Mac run records install,
    // then launch. A Mac run has no install stage and only begins launch.
    if (phase == ExecutionPhase::launch) {
        if (isRunning(RunnerOperationStage::install))
            succeedStage(
                    token, RunnerOperationStage::install, QStringLiteral("Installation succeeded"));
        if (!isRunning(RunnerOperationStage::launch)) {
            beginRecordStage(token, RunnerOperationStage::launch, QStringLiteral("Launching"));
            m_logStore->beginStage(RunnerOperationStage::launch);
        }
    } else if (!isRunning(RunnerOperationStage::install)) {
        beginRecordStage(token, RunnerOperationStage::install, QStringLiteral("Installing"));
        m_logStore->beginStage(RunnerOperationStage::install);
    }
    // Checked again because recording the stages publishes changes that can stop or end the
    // operation.
    if (isCurrent(token) && !m_stopWasRequested)
        setActivity(RunnerActivity::launching());
}

void RunCoordinator::handOver(std::shared_ptr<ExecutionSession> session,
                              const QUuid &token,
                              const RunnerConfiguration &configuration,
                              const QString &bundleIdentifier)
{
    // The session and its process identifier are stored before the current check, so a stop's
    // follow-up can find the session and end it.
    const std::optional<qint32> processIdentifier = session->processIdentifier();
    m_session = session;
    setLaunchedProcessIdentifier(processIdentifier);
    // A stop asked for by a subscriber ends the session through the stop's own follow-up.
    if (!isCurrent(token) || m_stopWasRequested)
        return;
    m_workflowTask.reset();
    setActivity(RunnerActivity::running());
    if (!isCurrent(token) || m_stopWasRequested)
        return;

    succeedStage(token, RunnerOperationStage::launch, QStringLiteral("Launch confirmed"));
    m_operationStore->markRunning(token, processIdentifier);
    m_logStore->beginStage(RunnerOperationStage::runtime);
    m_logStore->append(u"\n");
    m_logStore->append(QStringLiteral("Launched ") + bundleIdentifier + QStringLiteral(".\n"));
    // Appending to the log can end the operation, so monitoring starts only while it is still
    // current.
    if (!isCurrent(token))
        return;
    startMonitoring(std::move(session), token, configuration);
}

void RunCoordinator::startMonitoring(std::shared_ptr<ExecutionSession> session,
                                     const QUuid &token,
                                     const RunnerConfiguration &configuration)
{
    // A previous monitor is told to stop, so its exit can no longer reach handleExit. Only the
    // newest stop source is kept.
    if (m_monitorTask)
        m_monitorTask->request_stop();
    std::stop_source monitorTask;
    m_monitorTask = monitorTask;
    // The task is started and not awaited. It ends when the session exits or when its token is
    // stopped.
    monitor(QPointer(this), std::move(session), token, configuration, monitorTask.get_token());
}

QCoro::Task<> RunCoordinator::monitor(QPointer<RunCoordinator> self,
                                      std::shared_ptr<ExecutionSession> session,
                                      QUuid token,
                                      RunnerConfiguration configuration,
                                      std::stop_token cancelled)
{
    // The frame keeps the session alive: a released session would never resume its waiters.
    const ExecutionTermination termination = co_await session->waitForExit();
    // A monitor that was replaced, or whose coordinator is gone, ignores the exit.
    if (cancelled.stop_requested() || !self)
        co_return;
    self->handleExit(termination, token, configuration);
}

void RunCoordinator::handleExit(const ExecutionTermination &termination,
                                const QUuid &token,
                                const RunnerConfiguration &configuration)
{
    if (!isCurrent(token))
        return;
    // The session and the monitor are cleared before any completion is published.
    m_session.reset();
    m_monitorTask.reset();
    if (m_stopWasRequested) {
        completeStopped(token, stoppedByUser);
        return;
    }
    // A termination with no status counts as 0, which is a normal exit.
    const qint32 status = termination.terminationStatus.value_or(0);
    if (status == 0) {
        m_logStore->append(u"\n");
        m_logStore->append(u"The app exited.\n");
        m_logStore->setComplete(true);
        m_logStore->flush();
        m_logStore->pruneOperationLogs();
        completeSucceeded(token, QStringLiteral("The app exited normally."));
        return;
    }
    // A failed exit is described by the tool's trimmed standard error. When that is empty, its
    // status is used instead, for example "exited with status 3".
    QString description = termination.standardError.trimmed();
    if (description.isEmpty())
        description = QStringLiteral("The launch process exited with status %1.").arg(status);
    completeFailed(description, status, token, configuration);
}
