#pragma once

#include "ExecutionClock.h"
#include "ExecutionCommandFactory.h"
#include "ExecutionDriver.h"
#include "LaunchConfirmingExecutionSession.h"
#include "Models/XcodeInstallation.h"
#include "Process/ProcessRunning.h"

#include <QPointer>

#include <functional>
#include <memory>

class RunningApplication;
class Workspace;

// The application's driver of the mode `run`: prepares the destination, installs the built
// application, launches it and hands back its session. A simulator is booted, the application
// installed, launched through "simctl launch --console", its launch confirmed and the device
// viewer brought forward; a device gets "devicectl" install and launch; this Mac opens the
// application through the workspace after quitting copies that already run.
class ApplicationRunDriver final : public ExecutionDriver
{
public:
    using SimulatorSessionStarter = std::function<QCoro::Task<
            std::expected<SharedHandle<LaunchConfirmingExecutionSession>, ExecutionError>>(
            Command, OutputHandler, std::stop_token)>;
    using DestinationViewerPresenter
            = std::function<QCoro::Task<std::expected<void, ExecutionError>>(XcodeInstallation,
                                                                             std::stop_token)>;
    using FileExists = std::function<bool(const QString &path)>;

    struct Collaborators
    {
        // Runs the step commands (boot, bootstatus, listapps, uninstall, install) one at a time.
        // Default: a runner of the driver's own.
        std::shared_ptr<ProcessRunning> pendingRunner;
        // Opens Mac applications and the device viewer, and reports terminations. Must outlive
        // the driver's runs and sessions.
        Workspace *workspace = nullptr;
        // Which device viewer candidate exists. Default: the file system.
        FileExists fileExists;
        ExecutionCommandFactory commandFactory;
        // When set, starts the simulator launch command in place of a StreamingProcessSession.
        SimulatorSessionStarter simulatorSessionStarter;
        // When set, shows the device viewer in place of opening and activating it.
        DestinationViewerPresenter destinationViewerPresenter;
        ExecutionClock clock = ExecutionClock::system();
    };

    explicit ApplicationRunDriver(Collaborators collaborators,
                                  ExecutionMode mode = ExecutionMode::run);

    ExecutionMode mode() const override { return m_mode; }
    QCoro::Task<StartResult> start(ExecutionRequest request,
                                   OutputHandler onOutput,
                                   PhaseHandler onPhase,
                                   std::stop_token stopToken = {}) override;

private:
    using CommandOutcome = std::expected<CommandResult, ExecutionError>;
    using ViewerOutcome = std::expected<SharedHandle<RunningApplication>, ExecutionError>;

    QCoro::Task<StartResult> runOnSimulator(ExecutionRequest request,
                                            OutputHandler onOutput,
                                            PhaseHandler onPhase,
                                            std::stop_token stopToken);
    QCoro::Task<StartResult> runOnDevice(ExecutionRequest request,
                                         OutputHandler onOutput,
                                         PhaseHandler onPhase,
                                         std::stop_token stopToken);
    QCoro::Task<StartResult> startMacApplication(ExecutionRequest request,
                                                 std::stop_token stopToken);

    // Runs one step command and returns its result, whatever its status; cancellation before or
    // after it wins over the result.
    QCoro::Task<CommandOutcome> runPendingCommand(Command command,
                                                  OutputHandler onOutput,
                                                  std::stop_token stopToken);
    // Writes the command line, runs the step and fails on a non-zero status with its result.
    QCoro::Task<CommandOutcome> runRequiredStep(Command command,
                                                OutputHandler onOutput,
                                                std::stop_token stopToken);
    QCoro::Task<std::expected<void, ExecutionError>> uninstallExistingApplication(
            ExecutionRequest request, OutputHandler onOutput, std::stop_token stopToken);
    QCoro::Task<std::expected<void, ExecutionError>> presentDestinationViewer(
            XcodeInstallation xcode, std::stop_token stopToken);
    QCoro::Task<ViewerOutcome> openDestinationViewer(XcodeInstallation xcode);
    QCoro::Task<std::expected<void, ExecutionError>> activateDestinationViewer(
            std::shared_ptr<RunningApplication> viewer, std::stop_token stopToken);

    static void write(const OutputHandler &onOutput, const QString &text);

    ExecutionMode m_mode;
    std::shared_ptr<ProcessRunning> m_pendingRunner;
    QPointer<Workspace> m_workspace;
    FileExists m_fileExists;
    ExecutionCommandFactory m_commandFactory;
    SimulatorSessionStarter m_simulatorSessionStarter;
    DestinationViewerPresenter m_destinationViewerPresenter;
    ExecutionClock m_clock;
};
