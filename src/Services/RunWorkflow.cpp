/*
 * Drives one operation from build to application exit as a chain of coroutines on the main thread.
 * start posts run, which records the preparing and build stages and then builds. A build-only
 * operation then closes the log; otherwise run asks the mode's execution driver to install and
 * launch, and the driver reports its phases through beginExecutionPhase. A launched session is
 * handed over: m_session keeps it, watch awaits its exit, and handleExit tells the host whether
 * the run succeeded or failed. After each step that can publish, the coroutines check that the
 * workflow still exists and the operation is still current, and return quietly otherwise. Before
 * hand-over a stop reaches the steps through m_steps; after it, through the session.
 */
#include "RunWorkflow.h"

#include "Execution/ExecutionDriver.h"
#include "Execution/ExecutionDriverRegistry.h"
#include "Execution/ExecutionError.h"
#include "Execution/ExecutionRequest.h"
#include "Models/ControlCharacters.h"
#include "Models/PathText.h"
#include "Models/RunnerActivity.h"
#include "Platform/ChildEnvironment.h"
#include "Platform/UnfinishedTasks.h"
#include "Services/AppEndText.h"
#include "Services/BuildFailureText.h"
#include "Services/BuildServicing.h"
#include "Services/RunFailureText.h"
#include "Services/RunOperationRecorder.h"
#include "Services/RunWorkflowHost.h"
#include "Services/SchemeSettingsReader.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

namespace {

// Resumes from the event loop behind everything already posted to the main thread: output that
// a tool's threads handed over before its result arrived is in the log once this returns.
struct PostedOutput
{
    // Never ready, so every co_await goes through the event loop, even when nothing is queued.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        // The queued resumption runs only after events already posted to the application object,
        // which include output chunks queued by the recorder's output handler.
        QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

} // namespace

RunWorkflow::RunWorkflow(Services services, RunWorkflowHost *host, RunOperationRecorder *recorder)
    : m_buildService(std::move(services.buildService))
    , m_launchSettingsReader(services.launchSettingsReader
                                     ? std::move(services.launchSettingsReader)
                                     : LaunchSettingsReader([](const QString &path,
                                                               ProjectContainerKind kind,
                                                               const QString &scheme) {
                                           return SchemeSettingsReader().launchSettings(
                                                   path, kind, scheme);
                                       }))
    , m_driverRegistry(std::move(services.driverRegistry))
    , m_host(host)
    , m_recorder(recorder)
{ }

QMap<QString, QString> RunWorkflow::launchEnvironment(const LaunchSettings &inherited,
                                                      const QMap<QString, QString> &overrides)
{
    // For a shared name the override wins. For example, inherited {A=1, B=2} with overrides {B=3}
    // gives {A=1, B=3}. Names ChildEnvironment refuses are then dropped, whichever side they came
    // from.
    QMap<QString, QString> environment = inherited.environment;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        environment.insert(it.key(), it.value());
    environment.removeIf(
            [](const auto &entry) { return !ChildEnvironment::isPassableName(entry.key()); });
    return environment;
}

void RunWorkflow::start(const QUuid &operationID,
                        const RunnerConfiguration &configuration,
                        RunnerWorkflowKind kind,
                        ExecutionMode mode)
{
    // From the event loop, so that the caller gets the id of an operation that is already
    // committed, recorded and published before any of its steps.
    std::stop_source steps;
    // m_steps is set before the run is posted, so cancelSteps can already cancel the queued run;
    // run then completes the operation as stopped at its first check.
    m_steps = steps;
    QMetaObject::invokeMethod(
            this,
            [this, operationID, configuration, kind, mode, stopToken = steps.get_token()] {
                // The output handler is bound to this operation's id, so its chunks reach the log
                // only while this operation's log is current and open.
                run(QPointer(this),
                    operationID,
                    configuration,
                    kind,
                    mode,
                    stopToken,
                    m_recorder->logOutputHandler(operationID));
            },
            Qt::QueuedConnection);
}

void RunWorkflow::cancelSteps()
{
    // After hand-over or release there are no steps, and nothing is cancelled.
    if (m_steps)
        m_steps->request_stop();
}

void RunWorkflow::stopSession(std::shared_ptr<ExecutionSession> session, std::optional<QUuid> token)
{
    session->requestStop();
    // The returned task is not awaited: stopSession returns while followUpStop waits for the
    // session to stop.
    followUpStop(QPointer(this), std::move(session), token);
}

QCoro::Task<> RunWorkflow::followUpStop(QPointer<RunWorkflow> self,
                                        std::shared_ptr<ExecutionSession> session,
                                        std::optional<QUuid> token)
{
    const UnfinishedTasks::Scope unfinished;
    co_await session->stop();
    // While the stop was awaited, the host may have completed or replaced the operation; only an
    // operation still stopping is completed here.
    if (self && self->m_host->isStopping(token))
        self->m_host->completeStopped(token, RunWorkflowHost::stoppedByUser());
}

void RunWorkflow::forceStopInBackground(std::shared_ptr<ExecutionSession> session)
{
    forceStop(std::move(session));
}

QCoro::Task<> RunWorkflow::forceStop(std::shared_ptr<ExecutionSession> session)
{
    const UnfinishedTasks::Scope unfinished;
    co_await session->forceStop();
}

void RunWorkflow::release()
{
    m_app.reset();
    m_launchLogStart = 0;
    m_steps.reset();
    // The watch is cancelled before its source is dropped, so a watch still awaiting the exit
    // returns without handling it.
    if (m_watch)
        m_watch->request_stop();
    m_watch.reset();
    m_session.reset();
}

QCoro::Task<> RunWorkflow::run(QPointer<RunWorkflow> self,
                               QUuid operationID,
                               RunnerConfiguration configuration,
                               RunnerWorkflowKind kind,
                               ExecutionMode mode,
                               std::stop_token stopToken,
                               OutputHandler onOutput)
{
    const UnfinishedTasks::Scope unfinished;
    // Every step and every publication below can let a subscriber stop or end the operation.
    const auto current = [&] {
        return self && self->m_host->isCurrent(operationID);
    };
    // If the workflow is gone, or the operation was replaced before the posted run began, there is
    // nothing to do.
    if (!current())
        co_return;
    if (stopToken.stop_requested()) {
        self->m_host->completeStopped(operationID, RunWorkflowHost::stoppedByUser());
        co_return;
    }

    RunOperationRecorder *recorder = self->m_recorder;
    recorder->succeedStage(
            operationID, RunnerOperationStage::preparing, QStringLiteral("Prepared build request"));
    if (!current())
        co_return;
    recorder->beginStageRecord(
            operationID, RunnerOperationStage::build, QStringLiteral("Building"));
    if (!current())
        co_return;
    recorder->beginLogStage(RunnerOperationStage::build);
    self->m_host->setActivity(RunnerActivity::building());
    if (!current())
        co_return;

    // The build's output starts here in the log: the headline of a failure is looked for in it.
    const qsizetype buildLogStart = recorder->logText().size();
    const std::shared_ptr<BuildServicing> buildService = self->m_buildService;
    BuildServicing::Result built = co_await buildService->build(configuration, onOutput, stopToken);
    // The workflow may be destroyed while the build is awaited; the QPointer shows whether it is.
    if (!self)
        co_return;
    // As for the app's end: a stopped build is told without waiting for its last output.
    if (!stopToken.stop_requested() && !self->m_host->isStopRequested()) {
        // Without a stop, this waits one turn of the event loop, so output that the build tool's
        // threads queued is in the log before failure text is taken from it.
        co_await PostedOutput{};
        if (!self)
            co_return;
    }
    if (!built) {
        // A cancelled build is reported as stopped by the user, not as a failure.
        if (built.error().isCancellation()) {
            self->m_host->completeStopped(operationID, RunWorkflowHost::stoppedByUser());
            co_return;
        }
        const QString &log = recorder->logText();
        // qMin keeps the slice in range if the log is shorter than the saved offset; the slice is
        // then empty.
        const std::optional<BuildFailureText> failure = BuildFailureText::make(
                built.error(), QStringView(log).sliced(qMin(buildLogStart, log.size())));
        // BuildFailureText::make may give nothing. The error's own description is then used, and
        // no failure details go to the host.
        self->m_host->completeFailed(failure ? failure->description : built.error().description(),
                                     RunFailureText::terminationStatus(built.error()),
                                     operationID,
                                     configuration,
                                     failure ? &*failure : nullptr);
        co_return;
    }
    // A build that succeeded after a stop was requested is still reported as stopped.
    if (stopToken.stop_requested()) {
        self->m_host->completeStopped(operationID, RunWorkflowHost::stoppedByUser());
        co_return;
    }
    if (!current())
        co_return;

    const BuiltProduct product = std::move(*built);
    recorder->appendLogLine(QStringLiteral("Build succeeded: ") + product.appURL.toLocalFile()
                            + QLatin1Char('\n'));
    recorder->succeedStage(
            operationID, RunnerOperationStage::build, QStringLiteral("Build succeeded"));
    if (!current())
        co_return;

    // A build-only operation ends here, and its log is closed before the host is told it
    // succeeded.
    if (kind == RunnerWorkflowKind::build) {
        recorder->closeLog();
        self->m_host->completeSucceeded(operationID,
                                        QStringLiteral("Build succeeded for ")
                                                + ControlCharacters::escaped(configuration.name)
                                                + QLatin1Char('.'));
        co_return;
    }

    // Scheme settings are read only when the configuration inherits them; otherwise empty settings
    // feed the arguments and environment below.
    const LaunchSettings inherited = configuration.inheritsSchemeLaunchSettings
            ? self->m_launchSettingsReader(configuration.container.path,
                                           configuration.container.kind,
                                           configuration.scheme)
            : LaunchSettings::empty();
    // The app's lines start in the log with its launch; until the driver gets there, with it.
    self->m_app = AppEndText::App{PathText::withoutPathExtension(
                                          PathText::lastPathComponent(product.appURL.toLocalFile()))
                                          .toString(),
                                  product.bundleIdentifier};
    self->m_launchLogStart = recorder->logText().size();
    ExecutionRequest request;
    request.configuration = configuration;
    request.product = product;
    // The scheme's arguments come first, then the configuration's additional ones.
    request.arguments = inherited.arguments + configuration.additionalLaunchArguments;
    request.environment = launchEnvironment(inherited, configuration.environmentOverrides);

    const bool isMac = configuration.destination.kind() == RunDestinationKind::mac;
    // A mac destination has no install step, so its first phase is launch; other destinations
    // begin with install.
    self->beginExecutionPhase(isMac ? ExecutionPhase::launch : ExecutionPhase::install,
                              operationID);
    if (!current())
        co_return;

    auto driver = self->m_driverRegistry->driver(mode);
    // A mode with no registered driver fails the operation, with no status.
    if (!driver) {
        self->m_host->completeFailed(
                driver.error().description(), std::nullopt, operationID, configuration);
        co_return;
    }
    const std::shared_ptr<ExecutionDriver> runDriver = std::move(*driver);
    // The phase callback holds a QPointer, so phases reported after the workflow is gone are
    // ignored.
    ExecutionDriver::PhaseHandler onPhase = [self, operationID](ExecutionPhase phase) {
        if (self)
            self->beginExecutionPhase(phase, operationID);
    };
    ExecutionDriver::StartResult started
            = co_await runDriver->start(request, onOutput, onPhase, stopToken);
    if (!started) {
        if (!self)
            co_return;
        if (started.error().isCancellation()) {
            self->m_host->completeStopped(operationID, RunWorkflowHost::stoppedByUser());
            co_return;
        }
        // Queued output is awaited first, because whether the app was launched is judged from the
        // launch log.
        co_await PostedOutput{};
        if (!self)
            co_return;
        const std::optional<AppEndText> ended = self->earlyAppEnd(started.error());
        if (ended) {
            // The launch tool announced the app before it ended: the app was launched, and
            // its end is the run's, as the record tells whoever reads it back.
            self->m_recorder->succeedStage(
                    operationID, RunnerOperationStage::launch, QStringLiteral("Launch confirmed"));
            self->m_recorder->markRunning(operationID, std::nullopt);
            // The record blames the run: its stage of the log tells how the app ended, not
            // the launch's.
            self->m_recorder->beginLogStage(RunnerOperationStage::runtime);
        }
        self->m_host->completeFailed(ended ? ended->description : started.error().description(),
                                     RunFailureText::terminationStatus(started.error()),
                                     operationID,
                                     configuration,
                                     ended ? &*ended : nullptr);
        co_return;
    }

    std::shared_ptr<ExecutionSession> session = std::move(*started).pointer();
    // The session is handed over only if the operation is still current and no stop was requested
    // while the driver was starting.
    if (current() && !stopToken.stop_requested()) {
        self->handOver(std::move(session), operationID, configuration, product.bundleIdentifier);
        co_return;
    }
    // Launched for an operation that was stopped or has ended meanwhile: nobody else would ever
    // stop this application.
    co_await session->stop();
    if (self)
        self->m_host->completeStopped(operationID, RunWorkflowHost::stoppedByUser());
}

void RunWorkflow::beginExecutionPhase(ExecutionPhase phase, const QUuid &token)
{
    // Once a stop was asked for, the operation stays "stopping" until it completes.
    if (!m_host->isCurrent(token) || m_host->isStopRequested())
        return;
    // The record is read once, so the stage checks below use this snapshot, not the updates this
    // call makes.
    const std::optional<RunnerOperationRecord> record = m_recorder->record(token);
    const auto isRunning = [&](RunnerOperationStage stage) {
        const RunnerOperationStageResult *result = record ? record->stageResult(stage) : nullptr;
        return result && result->outcome == RunnerOperationStageOutcome::running;
    };

    if (phase == ExecutionPhase::launch) {
        // At launch, a running install stage is first closed as succeeded. The launch stage begins
        // only once, so a repeated launch phase leaves both the stage and the launch log start
        // unchanged.
        if (isRunning(RunnerOperationStage::install))
            m_recorder->succeedStage(
                    token, RunnerOperationStage::install, QStringLiteral("Installation succeeded"));
        if (!isRunning(RunnerOperationStage::launch)) {
            m_recorder->beginStageRecord(
                    token, RunnerOperationStage::launch, QStringLiteral("Launching"));
            m_recorder->beginLogStage(RunnerOperationStage::launch);
            // From here on, launchLog covers only what follows the launch stage's start in the
            // log.
            m_launchLogStart = m_recorder->logText().size();
        }
    } else if (!isRunning(RunnerOperationStage::install)) {
        m_recorder->beginStageRecord(
                token, RunnerOperationStage::install, QStringLiteral("Installing"));
        m_recorder->beginLogStage(RunnerOperationStage::install);
    }
    // The operation is checked again after the recording, as in run, before the activity is
    // published.
    if (m_host->isCurrent(token) && !m_host->isStopRequested())
        m_host->setActivity(RunnerActivity::launching());
}

void RunWorkflow::handOver(std::shared_ptr<ExecutionSession> session,
                           const QUuid &token,
                           const RunnerConfiguration &configuration,
                           const QString &bundleIdentifier)
{
    const std::optional<qint32> processIdentifier = session->processIdentifier();
    // The session is stored before the checks below, so session() already returns it to anyone who
    // stops the operation from here on.
    m_session = session;
    m_host->setLaunchedProcessIdentifier(processIdentifier);
    // A stop asked for by a subscriber ends the session through the stop's own follow-up.
    if (!m_host->isCurrent(token) || m_host->isStopRequested())
        return;
    // The steps are over from here: hasStepsInFlight returns false, and cancelSteps does nothing.
    m_steps.reset();
    m_host->setActivity(RunnerActivity::running());
    if (!m_host->isCurrent(token) || m_host->isStopRequested())
        return;

    m_recorder->succeedStage(
            token, RunnerOperationStage::launch, QStringLiteral("Launch confirmed"));
    m_recorder->markRunning(token, processIdentifier);
    m_recorder->beginLogStage(RunnerOperationStage::runtime);
    m_recorder->appendLogLine(QStringLiteral("Launched ") + bundleIdentifier
                              + QStringLiteral(".\n"));
    if (!m_host->isCurrent(token))
        return;
    // A watch left from an earlier session is cancelled, so only the newest exit is handled.
    if (m_watch)
        m_watch->request_stop();
    std::stop_source watchTask;
    m_watch = watchTask;
    // The watch task is not awaited, and handOver returns while the app runs.
    watch(QPointer(this), std::move(session), token, configuration, watchTask.get_token());
}

QCoro::Task<> RunWorkflow::watch(QPointer<RunWorkflow> self,
                                 std::shared_ptr<ExecutionSession> session,
                                 QUuid token,
                                 RunnerConfiguration configuration,
                                 std::stop_token cancelled)
{
    const UnfinishedTasks::Scope unfinished;
    // The frame keeps the session alive: a released session would never resume its waiters.
    const ExecutionTermination termination = co_await session->waitForExit();
    // If the watch was cancelled by release or by a newer hand-over, or the workflow is gone, this
    // exit is not handled.
    if (cancelled.stop_requested() || !self)
        co_return;
    // The app's last lines are in the log before its end is told. A stopped run is told without
    // them: when it is stopped at quit, no event loop is left to come back to.
    if (!self->m_host->isStopRequested()) {
        co_await PostedOutput{};
        if (cancelled.stop_requested() || !self)
            co_return;
    }
    self->handleExit(termination, token, configuration);
}

void RunWorkflow::handleExit(const ExecutionTermination &termination,
                             const QUuid &token,
                             const RunnerConfiguration &configuration)
{
    // The exit of an operation that is no longer current changes nothing.
    if (!m_host->isCurrent(token))
        return;
    // Session and watch are dropped before completion, because the app has ended.
    m_session.reset();
    m_watch.reset();
    if (m_host->isStopRequested()) {
        m_host->completeStopped(token, RunWorkflowHost::stoppedByUser());
        return;
    }
    // A missing status counts as 0. For example, status 0 ends the log with its closing line and
    // succeeds, while status 3 fails the operation.
    const qint32 status = termination.terminationStatus.value_or(0);
    if (status == 0) {
        m_recorder->finishLog(QStringLiteral("The app exited.\n"));
        m_host->completeSucceeded(token, QStringLiteral("The app exited normally."));
        return;
    }
    // When the app is known, AppEndText builds the failure text from the launch log and the app's
    // standard output and standard error, joined by a line break.
    if (m_app) {
        const AppEndText ended = AppEndText::make(*m_app,
                                                  status,
                                                  termination.endingSignal.has_value(),
                                                  launchLog(),
                                                  termination.standardOutput + QLatin1Char('\n')
                                                          + termination.standardError);
        m_host->completeFailed(ended.description, status, token, configuration, &ended);
        return;
    }
    // Otherwise the trimmed standard error is the description. For example, status 2 with empty
    // standard error gives "The launch process exited with status 2."
    QString description = termination.standardError.trimmed();
    if (description.isEmpty())
        description = QStringLiteral("The launch process exited with status %1.").arg(status);
    m_host->completeFailed(description, status, token, configuration);
}

QStringView RunWorkflow::launchLog() const
{
    const QString &log = m_recorder->logText();
    // qBound keeps the saved start inside the current log; for example, a start of 500 in a
    // 300-character log gives an empty view.
    return QStringView(log).sliced(qBound<qsizetype>(0, m_launchLogStart, log.size()));
}

std::optional<AppEndText> RunWorkflow::earlyAppEnd(const ExecutionError &error) const
{
    const auto *command = error.as<CommandRunnerError>();
    // An early end is possible only after an app was built, and only for a command runner's
    // non-zero exit that carries its result; anything else gives nullopt.
    if (!m_app || !command || command->kind != CommandRunnerError::Kind::nonZeroExit
        || !command->result)
        return std::nullopt;
    const QStringView log = launchLog();
    // If the launch log does not show the app was launched, the failure stays the launch's own.
    if (!AppEndText::wasLaunched(*m_app, log))
        return std::nullopt;
    return AppEndText::make(*m_app,
                            command->result->terminationStatus,
                            command->result->endingSignal.has_value(),
                            log,
                            command->result->combinedOutput());
}
