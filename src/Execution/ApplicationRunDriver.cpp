/*
 * Dispatches a run request by destination kind and carries out the simulator run as a chain of
 * simctl steps: boot, wait on boot status, optionally remove the previous copy, install, then
 * launch through a session that must report the bundle identifier followed by a colon. Every step
 * goes through runPendingCommand, which checks the stop token before and after the runner so that
 * a cancellation wins over any result. runRequiredStep adds the echoed command line and turns a
 * non-zero status into an error that carries the result. The first failure ends the chain, and
 * once a session exists it is stopped before any later failure is returned.
 */
#include "ApplicationRunDriver.h"

#include "InstalledSimulatorApplications.h"
#include "Platform/Workspace.h"
#include "Process/ProcessRunner.h"
#include "StreamingProcessSession.h"

#include <QFileInfo>

namespace {

using namespace std::chrono_literals;

// How long waitForExpectedOutput is given to see the confirmation text after the launch command
// starts.
constexpr auto launchConfirmationTimeout = 15s;

// Wraps a completed command whose status was non-zero, keeping its whole result so the error can
// show the command and what it printed.
ExecutionError nonZeroExit(CommandResult result)
{
    return ExecutionError{CommandRunnerError::nonZeroExit(std::move(result))};
}

} // namespace

// Missing collaborators are filled in here: a ProcessRunner of the driver's own for the step
// commands and a file check through QFileInfo. The workspace is held as a QPointer so later uses
// can tell it was destroyed. An empty starter or presenter is kept as it is and selects the
// built-in path later.
ApplicationRunDriver::ApplicationRunDriver(Collaborators collaborators, ExecutionMode mode)
    : m_mode(mode)
    , m_pendingRunner(collaborators.pendingRunner ? std::move(collaborators.pendingRunner)
                                                  : std::make_shared<ProcessRunner>())
    , m_workspace(collaborators.workspace)
    , m_fileExists(collaborators.fileExists ? std::move(collaborators.fileExists)
                                            : FileExists([](const QString &path) {
                                                  return QFileInfo::exists(path);
                                              }))
    , m_commandFactory(std::move(collaborators.commandFactory))
    , m_simulatorSessionStarter(std::move(collaborators.simulatorSessionStarter))
    , m_destinationViewerPresenter(std::move(collaborators.destinationViewerPresenter))
    , m_clock(std::move(collaborators.clock))
{ }

// An unset handler makes this do nothing, so every caller may pass a handler that was never set;
// all text goes to the standard output stream.
void ApplicationRunDriver::write(const OutputHandler &onOutput, const QString &text)
{
    if (onOutput)
        onOutput(CommandOutputStream::standardOutput, text);
}

// Mac runs report only the launch phase, since nothing is installed first; the simulator and
// device paths report their own phases.
QCoro::Task<ExecutionDriver::StartResult> ApplicationRunDriver::start(ExecutionRequest request,
                                                                      OutputHandler onOutput,
                                                                      PhaseHandler onPhase,
                                                                      std::stop_token stopToken)
{
    switch (request.configuration.destination.kind()) {
    case RunDestinationKind::simulator:
        co_return co_await runOnSimulator(
                std::move(request), std::move(onOutput), std::move(onPhase), stopToken);
    case RunDestinationKind::device:
        co_return co_await runOnDevice(
                std::move(request), std::move(onOutput), std::move(onPhase), stopToken);
    case RunDestinationKind::mac:
        if (onPhase)
            onPhase(ExecutionPhase::launch);
        co_return co_await startMacApplication(std::move(request), stopToken);
    }
    // Reached only for a kind value outside the three cases; it reports the driver as unavailable
    // for its mode.
    co_return std::unexpected(ExecutionError{ExecutionDriverRegistryError::unavailable(m_mode)});
}

// The check before the runner means a cancelled run never starts the command; the check after it
// means a command that finished while a stop was requested is still reported as cancelled, and its
// result is dropped. Runner failures pass through as execution errors; the status is left for the
// caller to judge.
QCoro::Task<ApplicationRunDriver::CommandOutcome> ApplicationRunDriver::runPendingCommand(
        Command command, OutputHandler onOutput, std::stop_token stopToken)
{
    if (stopToken.stop_requested())
        co_return std::unexpected(ExecutionError{CommandRunnerError::cancelled(command)});
    auto result = co_await m_pendingRunner->run(command, std::move(onOutput), {}, stopToken);
    if (!result)
        co_return std::unexpected(ExecutionError{std::move(result.error())});
    if (stopToken.stop_requested())
        co_return std::unexpected(ExecutionError{CommandRunnerError::cancelled(command)});
    co_return std::move(*result);
}

QCoro::Task<ApplicationRunDriver::CommandOutcome> ApplicationRunDriver::runRequiredStep(
        Command command, OutputHandler onOutput, std::stop_token stopToken)
{
    write(onOutput, QStringLiteral("$ %1\n").arg(command.displayString()));
    auto result = co_await runPendingCommand(command, std::move(onOutput), stopToken);
    // Only a completed command with a non-zero status becomes an error here; runner failures and
    // cancellations from runPendingCommand pass through unchanged.
    if (result && result->terminationStatus != 0)
        co_return std::unexpected(nonZeroExit(std::move(*result)));
    co_return result;
}

QCoro::Task<ExecutionDriver::StartResult> ApplicationRunDriver::runOnSimulator(
        ExecutionRequest request,
        OutputHandler onOutput,
        PhaseHandler onPhase,
        std::stop_token stopToken)
{
    const RunnerConfiguration &configuration = request.configuration;
    const QString udid = configuration.destination.identifier;
    const QString bundleIdentifier = request.product.bundleIdentifier;

    if (onPhase)
        onPhase(ExecutionPhase::install);

    // Boot goes through runPendingCommand rather than runRequiredStep so that a non-zero status
    // can be inspected below instead of failing at once.
    const Command boot = m_commandFactory.xcrunCommand(
            {QStringLiteral("simctl"), QStringLiteral("boot"), udid}, configuration);
    write(onOutput, QStringLiteral("$ %1\n").arg(boot.displayString()));
    auto booted = co_await runPendingCommand(boot, onOutput, stopToken);
    if (!booted)
        co_return std::unexpected(std::move(booted.error()));
    // A simulator that is already booted refuses to boot again; that is as good as booting it.
    if (booted->terminationStatus != 0
        && !booted->combinedOutput().contains(QLatin1String("Booted"), Qt::CaseInsensitive))
        co_return std::unexpected(nonZeroExit(std::move(*booted)));

    // A required step: any non-zero status ends the run here, before uninstall or install are
    // tried.
    const Command bootStatus = m_commandFactory.xcrunCommand(
            {QStringLiteral("simctl"), QStringLiteral("bootstatus"), udid, QStringLiteral("-b")},
            configuration);
    if (auto ready = co_await runRequiredStep(bootStatus, onOutput, stopToken); !ready)
        co_return std::unexpected(std::move(ready.error()));

    // Off by default in the sense that it runs only when the configuration asks; a failed removal
    // stops the run before the new copy is installed.
    if (configuration.uninstallSimulatorAppBeforeRun) {
        if (auto uninstalled = co_await uninstallExistingApplication(request, onOutput, stopToken);
            !uninstalled)
            co_return std::unexpected(std::move(uninstalled.error()));
    }

    // The built bundle's URL is passed as a local file path; the install is required, so a
    // non-zero status ends the run with its result.
    const Command install = m_commandFactory.xcrunCommand({QStringLiteral("simctl"),
                                                           QStringLiteral("install"),
                                                           udid,
                                                           request.product.appURL.toLocalFile()},
                                                          configuration);
    if (auto installed = co_await runRequiredStep(install, onOutput, stopToken); !installed)
        co_return std::unexpected(std::move(installed.error()));

    if (onPhase)
        onPhase(ExecutionPhase::launch);

    const Command launch = m_commandFactory.simulatorLaunchCommand(request);
    // The empty line keeps the command apart from the application's console output.
    write(onOutput, QStringLiteral("$ %1\n\n").arg(launch.displayString()));
    // A supplied starter replaces the streaming session; either way a failure to start returns
    // before any confirmation wait, so no session needs stopping.
    SharedHandle<LaunchConfirmingExecutionSession> session;
    if (m_simulatorSessionStarter) {
        auto started = co_await m_simulatorSessionStarter(launch, onOutput, stopToken);
        if (!started)
            co_return std::unexpected(std::move(started.error()));
        session = std::move(*started);
    } else {
        auto started
                = co_await StreamingProcessSession::start(launch, onOutput, m_clock, stopToken);
        if (!started)
            co_return std::unexpected(std::move(started.error()));
        session = std::move(*started);
    }

    // The launch counts as confirmed when the session sees the bundle identifier followed by a
    // colon, for example "com.example.App:" for the bundle com.example.App, within the 15-second
    // timeout.
    auto confirmed = co_await session->waitForExpectedOutput(
            bundleIdentifier + QLatin1Char(':'), launchConfirmationTimeout, stopToken);
    // The session is stopped before the error is returned, because the caller receives only the
    // error and would have no session to stop.
    if (!confirmed) {
        co_await session->stop();
        co_return std::unexpected(std::move(confirmed.error()));
    }
    // Recorded only after confirmation, so the identifier is looked up once the application is
    // known to have started.
    session->recordLaunchedProcessIdentifier(bundleIdentifier);

    // A failure to bring the viewer forward also fails the run and stops the session, even though
    // the application itself launched.
    if (auto presented = co_await presentDestinationViewer(configuration.xcode, stopToken);
        !presented) {
        co_await session->stop();
        co_return std::unexpected(std::move(presented.error()));
    }
    co_return SharedHandle<ExecutionSession>(std::move(session));
}

QCoro::Task<std::expected<void, ExecutionError>> ApplicationRunDriver::uninstallExistingApplication(
        ExecutionRequest request, OutputHandler onOutput, std::stop_token stopToken)
{
    const RunnerConfiguration &configuration = request.configuration;
    const QString udid = configuration.destination.identifier;
    const QString bundleIdentifier = request.product.bundleIdentifier;

    // The list is read, not copied into the run log.
    const Command list = m_commandFactory.xcrunCommand(
            {QStringLiteral("simctl"), QStringLiteral("listapps"), udid}, configuration);
    write(onOutput, QStringLiteral("$ %1\n").arg(list.displayString()));
    // The output handler is empty here, so the listing is captured for parsing and not streamed to
    // the run log; only the command line above was written.
    auto listed = co_await runPendingCommand(list, {}, stopToken);
    if (!listed)
        co_return std::unexpected(std::move(listed.error()));
    if (listed->terminationStatus != 0) {
        // Only the status: a half-printed property list would make a poor message.
        co_return std::unexpected(
                nonZeroExit(CommandResult{list, listed->terminationStatus, {}, {}}));
    }
    // A listing that cannot be parsed fails the run with the parser's error rather than being
    // taken as an empty list.
    const auto installed
            = InstalledSimulatorApplications::installedBundleIdentifiers(listed->standardOutput);
    if (!installed)
        co_return std::unexpected(ExecutionError{installed.error()});

    if (!installed->contains(bundleIdentifier)) {
        write(onOutput,
              QStringLiteral("No existing installation of %1 was found.\n").arg(bundleIdentifier));
        co_return {};
    }

    // Reached only when the bundle is installed; the removal is a required step, so a non-zero
    // status returns with its result and the success note is not written.
    const Command uninstall = m_commandFactory.xcrunCommand(
            {QStringLiteral("simctl"), QStringLiteral("uninstall"), udid, bundleIdentifier},
            configuration);
    if (auto uninstalled = co_await runRequiredStep(uninstall, onOutput, stopToken); !uninstalled)
        co_return std::unexpected(std::move(uninstalled.error()));
    write(onOutput,
          QStringLiteral("Removed the existing installation of %1.\n").arg(bundleIdentifier));
    co_return {};
}
