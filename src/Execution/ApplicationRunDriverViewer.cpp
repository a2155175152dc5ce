/*
 * Presents the device viewer either through the injected presenter or by opening the first
 * candidate that exists in the selected Xcode and then polling until it is the active application.
 */
#include "ApplicationRunDriver.h"
#include "Platform/SoftAssert.h"
#include "Platform/Workspace.h"

// Bringing the device viewer of the selected Xcode forward after a simulator launch.

namespace {

using namespace std::chrono_literals;

// With a 10 s deadline and a 50 ms interval, activation is checked up to about 10 s / 50 ms = 200
// times.
constexpr auto activationDeadline = 10s;
constexpr auto activationPollInterval = 50ms;

} // namespace

QCoro::Task<std::expected<void, ExecutionError>> ApplicationRunDriver::presentDestinationViewer(
        XcodeInstallation xcode, std::stop_token stopToken)
{
    // The presenter replaces both opening and activation; its result is returned unchanged.
    if (m_destinationViewerPresenter)
        co_return co_await m_destinationViewerPresenter(std::move(xcode), stopToken);
    auto viewer = co_await openDestinationViewer(std::move(xcode));
    if (!viewer)
        co_return std::unexpected(std::move(viewer.error()));
    co_return co_await activateDestinationViewer(std::move(*viewer).pointer(), stopToken);
}

QCoro::Task<ApplicationRunDriver::ViewerOutcome> ApplicationRunDriver::openDestinationViewer(
        XcodeInstallation xcode)
{
    const QList<QUrl> candidates = xcode.destinationViewerCandidates();
    std::optional<QUrl> chosen;
    // The first candidate that exists wins, so the order of destinationViewerCandidates decides
    // which viewer is preferred.
    for (const QUrl &candidate : candidates) {
        if (m_fileExists(candidate.toLocalFile())) {
            chosen = candidate;
            break;
        }
    }
    if (!chosen)
        co_return std::unexpected(
                ExecutionError{ApplicationRunDriverError::destinationViewerMissing(candidates)});

    const QPointer<Workspace> workspace = m_workspace;
    if (!QS_CHECK(workspace))
        co_return std::unexpected(ExecutionError{WorkspaceError::executableNotLoadable()});
    WorkspaceOpenConfiguration configuration;
    configuration.activates = true;
    auto opened = co_await workspace->openApplication(*chosen, configuration);
    if (!opened)
        co_return std::unexpected(ExecutionError{std::move(opened.error())});
    if (!*opened)
        co_return std::unexpected(ExecutionError{WorkspaceError::executableNotLoadable()});
    co_return std::move(*opened);
}

QCoro::Task<std::expected<void, ExecutionError>> ApplicationRunDriver::activateDestinationViewer(
        std::shared_ptr<RunningApplication> viewer, std::stop_token stopToken)
{
    // An already active viewer succeeds at once, without yielding activation or polling.
    if (viewer->isActive())
        co_return {};
    const QPointer<Workspace> workspace = m_workspace;
    // The workspace gives way to the viewer before activation is requested; if the workspace is
    // gone, the step is skipped and activation is still tried.
    if (workspace)
        workspace->yieldActivation(*viewer);
    if (!viewer->activate())
        co_return std::unexpected(
                ExecutionError{ApplicationRunDriverError::destinationViewerActivationRejected()});

    const ExecutionClock clock = m_clock;
    // The same clock reads the time and sleeps, so an injected clock controls both the deadline
    // and the polling.
    const std::chrono::nanoseconds deadline = clock.now() + activationDeadline;
    while (clock.now() < deadline) {
        if (stopToken.stop_requested())
            co_return std::unexpected(ExecutionError::cancelled());
        if (viewer->isActive())
            co_return {};
        co_await clock.sleep(activationPollInterval);
        if (stopToken.stop_requested())
            co_return std::unexpected(ExecutionError::cancelled());
    }
    // The deadline passed without the viewer becoming active; the launch itself had already been
    // confirmed.
    co_return std::unexpected(
            ExecutionError{ApplicationRunDriverError::destinationViewerActivationTimedOut()});
}
