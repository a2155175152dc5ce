// What the user's actions do: the run toggle, the windows, the interactive start, the settings
// actions, the log and Xcode.

#include "App/AppWindows.h"
#include "App/MenuItem.h"
#include "App/UpdateController.h"
#include "AppCoordinator.h"
#include "Models/BuildDiagnostic.h"
#include "Models/PathText.h"
#include "Platform/Workspace.h"
#include "Services/ConfigurationStore.h"
#include "Services/ProjectTrustStore.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "Views/Onboarding/OnboardingWindowControlling.h"
#include "Views/WindowControlling.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

void call(const std::function<void()> &effect)
{
    if (effect)
        effect();
}

// Shows the window when this build has one.
template<typename Window>
void show(const std::shared_ptr<Window> &window)
{
    if (window)
        window->showWindow();
}

} // namespace

void AppCoordinator::toggleRun()
{
    RunCoordinator *run = runCoordinator();
    if (run->activity().isBusy()) {
        run->stop();
        return;
    }
    const std::optional<RunnerConfiguration> active = m_configurationStore->activeConfiguration();
    if (!active) {
        if (m_preferences->hasCompletedOnboarding())
            showConfigurationWindow();
        else
            show(window(AppWindows::onboarding));
        return;
    }
    if (active->destination.isRunnable())
        startInteractiveRun(*active);
    else
        showConfigurationWindow();
}

void AppCoordinator::showConfigurationWindow()
{
    if (!m_preferences->hasCompletedOnboarding()
        && m_configurationStore->snapshot().configurations.isEmpty()) {
        // The onboarding window brings the application forward itself.
        show(window(AppWindows::onboarding));
        return;
    }
    show(window(AppWindows::configuration));
    call(m_environment.activateApplication);
}

void AppCoordinator::stopRun()
{
    runCoordinator()->stop();
}

void AppCoordinator::stopOperation(const QUuid &operationID)
{
    runCoordinator()->stop(operationID);
}

void AppCoordinator::forceStopRun()
{
    runCoordinator()->forceStop();
}

void AppCoordinator::startInteractiveRun(const RunnerConfiguration &configuration)
{
    if (runCoordinator()->activity().isBusy() || m_interactiveRunTask)
        return;
    auto task = std::make_shared<InteractiveRunTask>();
    m_interactiveRunTask = task;
    // The caller returns at once; the trust question and the start come on the next turn.
    QTimer::singleShot(
            0, this, [this, task, configuration] { runInteractiveStart(task, configuration); });
}

void AppCoordinator::runInteractiveStart(std::shared_ptr<InteractiveRunTask> task,
                                         RunnerConfiguration configuration)
{
    const auto finish = [this, &task] {
        if (m_interactiveRunTask == task)
            m_interactiveRunTask.reset();
    };
    if (task->cancelled || runCoordinator()->activity().isBusy()) {
        finish();
        return;
    }
    const QPointer<AppCoordinator> self(this);
    // The alert runs modally; anything may have happened by the time it closes.
    const bool trusted = m_trustStore->confirmTrust(configuration);
    if (!self)
        return;
    if (!trusted || task->cancelled) {
        finish();
        return;
    }
    const auto started = runCoordinator()->start(configuration,
                                                 RunnerWorkflowKind::run,
                                                 ExecutionMode::run,
                                                 RunnerOperationOrigin::interactive,
                                                 false);
    finish();
    // Only an unavailable destination leads somewhere: the window where it shows as such.
    if (!started && started.error().kind == RunCoordinatorStartError::Kind::destinationUnavailable)
        showConfigurationWindow();
}

void AppCoordinator::showSettingsWindow()
{
    show(window(AppWindows::settings));
}

void AppCoordinator::completeOnboarding()
{
    m_preferences->markOnboardingCompleted();
    showConfigurationWindow();
}

void AppCoordinator::resetProjectTrust()
{
    m_trustStore->resetTrustedContainers();
}

void AppCoordinator::replayOnboarding()
{
    if (const auto onboarding = window(AppWindows::onboarding))
        onboarding->replay();
}

void AppCoordinator::revealLog()
{
    // While an operation's log is still open it is only written out: marking it complete would
    // tell log readers that a running operation's log has ended.
    if (m_logStore->isComplete()) {
        m_logStore->flush();
        m_logStore->pruneOperationLogs();
    } else {
        m_logStore->flush();
    }
    if (m_environment.revealInFileManager)
        m_environment.revealInFileManager(m_logStore->filePath());
}

void AppCoordinator::showLogWindow()
{
    show(window(AppWindows::log));
    call(m_environment.activateApplication);
}

void AppCoordinator::openInXcode()
{
    const std::optional<RunnerConfiguration> active = m_configurationStore->activeConfiguration();
    if (!active)
        return;
    openContainer(QUrl::fromLocalFile(active->xcode.appPath), active->container.path);
}

QCoro::Task<> AppCoordinator::openContainer(QUrl applicationURL, QString containerPath)
{
    const std::shared_ptr<Workspace> workspace = m_environment.workspace;
    const std::function<void()> beep = m_environment.beep;
    if (!workspace) {
        call(beep);
        co_return;
    }
    WorkspaceOpenConfiguration configuration;
    configuration.arguments = {containerPath};
    configuration.activates = true;
    const Workspace::OpenResult opened
            = co_await workspace->openApplication(applicationURL, configuration);
    // Success gives no feedback; a failure only the beep, also once the coordinator is gone.
    if (!opened)
        call(beep);
}

void AppCoordinator::configureCheckForUpdatesMenuItem(MenuItem &item)
{
    m_updateController->configureCheckForUpdatesMenuItem(item);
}

void AppCoordinator::selectConfiguration(const QUuid &id)
{
    // An unknown id or a destination that cannot run changes nothing, silently.
    [[maybe_unused]] const bool activated = m_configurationStore->activateConfiguration(id);
}

void AppCoordinator::openDiagnostic(const BuildDiagnostic &diagnostic,
                                    const RunnerConfiguration &configuration)
{
    if (!diagnostic.filePath || diagnostic.filePath->isEmpty()) {
        call(m_environment.beep);
        return;
    }
    // xcodebuild names files relative to the folder it ran in, the one holding the container.
    // Only an absolute path is handed on, so that no file name can be read as an option.
    QString path = *diagnostic.filePath;
    if (QDir::isRelativePath(path))
        path = QFileInfo(configuration.container.path).absoluteDir().filePath(path);
    path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo::exists(path)) {
        call(m_environment.beep);
        return;
    }

    QStringList arguments;
    if (diagnostic.line)
        arguments << QStringLiteral("--line") << QString::number(*diagnostic.line);
    arguments << path;
    QProcessEnvironment environment = m_environment.processEnvironment;
    environment.insert(QStringLiteral("DEVELOPER_DIR"), configuration.xcode.developerDirectory);
    const QString xed = m_environment.systemPaths.path(QStringLiteral("/usr/bin/xed"));
    if (!m_environment.launchDetached || !m_environment.launchDetached(xed, arguments, environment))
        call(m_environment.beep);
}
