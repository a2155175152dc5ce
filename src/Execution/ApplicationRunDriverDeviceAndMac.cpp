/*
 * Carries out the run on a connected device and on this Mac. The device path installs and launches
 * with commands from the factory, reusing runRequiredStep, and hands back the streaming session
 * without any confirmation wait. The Mac path asks running copies of the bundle to terminate,
 * polls until none are listed or the looks run out, forces any that remain, then opens the
 * application through the workspace and wraps it in a MacApplicationSession.
 */
#include "ApplicationRunDriver.h"
#include "MacApplicationSession.h"
#include "Platform/SoftAssert.h"
#include "Platform/Workspace.h"
#include "StreamingProcessSession.h"
#include "WorkspaceApplicationProcess.h"

// The runs on a connected device and on this Mac. Neither boots anything, waits for a launch
// confirmation or opens a device viewer.

namespace {

using namespace std::chrono_literals;

// Each look is followed by a 100 ms sleep, so 20 looks bound the wait: 20 × 100 ms = 2 s.
constexpr int runningCopyLooks = 20;
constexpr auto runningCopyInterval = 100ms;

} // namespace

QCoro::Task<ExecutionDriver::StartResult> ApplicationRunDriver::runOnDevice(
        ExecutionRequest request,
        OutputHandler onOutput,
        PhaseHandler onPhase,
        std::stop_token stopToken)
{
    if (onPhase)
        onPhase(ExecutionPhase::install);
    // A required step, so a non-zero status returns before the launch phase is reported.
    const Command install = m_commandFactory.deviceInstallCommand(request);
    if (auto installed = co_await runRequiredStep(install, onOutput, stopToken); !installed)
        co_return std::unexpected(std::move(installed.error()));

    if (onPhase)
        onPhase(ExecutionPhase::launch);
    const Command launch = m_commandFactory.deviceLaunchCommand(request);
    write(onOutput, QStringLiteral("$ %1\n\n").arg(launch.displayString()));
    // Devices always use the streaming session, whatever starter the simulator runs use.
    auto started = co_await StreamingProcessSession::start(launch, onOutput, m_clock, stopToken);
    if (!started)
        co_return std::unexpected(std::move(started.error()));
    co_return SharedHandle<ExecutionSession>(std::move(*started));
}

QCoro::Task<ExecutionDriver::StartResult> ApplicationRunDriver::startMacApplication(
        ExecutionRequest request, std::stop_token stopToken)
{
    // Copied into a local QPointer because the coroutine suspends; each check after a sleep sees
    // whether the workspace was destroyed in the meantime.
    const QPointer<Workspace> workspace = m_workspace;
    if (!QS_CHECK(workspace))
        co_return std::unexpected(ExecutionError{WorkspaceError::executableNotLoadable()});
    const QString bundleIdentifier = request.product.bundleIdentifier;
    const ExecutionClock clock = m_clock;

    // Copies that already run are asked to quit, given up to two seconds, then forced.
    for (const auto &running : workspace->runningApplications(bundleIdentifier))
        running->terminate();
    // The stop token is checked before and after every sleep; the loop breaks as soon as no copy
    // is listed, and running out of looks falls through to the forced termination below.
    for (int look = 0; look < runningCopyLooks; ++look) {
        if (stopToken.stop_requested())
            co_return std::unexpected(ExecutionError::cancelled());
        if (!workspace)
            co_return std::unexpected(ExecutionError{WorkspaceError::executableNotLoadable()});
        if (workspace->runningApplications(bundleIdentifier).isEmpty())
            break;
        co_await clock.sleep(runningCopyInterval);
        if (stopToken.stop_requested())
            co_return std::unexpected(ExecutionError::cancelled());
    }
    if (!workspace)
        co_return std::unexpected(ExecutionError{WorkspaceError::executableNotLoadable()});
    // The list is queried again here; copies still listed after the looks are forced to quit.
    for (const auto &survivor : workspace->runningApplications(bundleIdentifier))
        survivor->forceTerminate();

    // The request's arguments and environment go to the opened application, which is brought
    // forward, and an already running instance is reused instead of a new one being created.
    WorkspaceOpenConfiguration configuration;
    configuration.arguments = request.arguments;
    configuration.environment = request.environment;
    configuration.activates = true;
    configuration.createsNewApplicationInstance = false;
    auto opened = co_await workspace->openApplication(request.product.appURL, configuration);
    if (!opened)
        co_return std::unexpected(ExecutionError{std::move(opened.error())});
    // Opening can succeed yet yield an empty handle; that case is reported as not loadable too.
    if (!*opened)
        co_return std::unexpected(ExecutionError{WorkspaceError::executableNotLoadable()});
    auto application = std::make_shared<WorkspaceApplicationProcess>(std::move(*opened).pointer());
    co_return SharedHandle<ExecutionSession>(std::make_shared<MacApplicationSession>(
            std::move(application), workspace.data(), clock));
}
