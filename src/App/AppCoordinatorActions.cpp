// What the user's actions do: the windows and the settings actions. The run actions are an
// AppRunActions, those handing something to another application an AppDesktopActions.

#include "App/AppRunActions.h"
#include "App/AppSettingsModels.h"
#include "App/AppWindows.h"
#include "App/MenuItem.h"
#include "App/UpdateController.h"
#include "AppCoordinator.h"
#include "Services/ConfigurationStore.h"
#include "Services/ProjectTrustStore.h"
#include "Services/QuillstemPreferences.h"
#include "Views/Onboarding/OnboardingWindowControlling.h"
#include "Views/WindowControlling.h"

namespace {

void call(const std::function<void()> &effect)
{
    if (effect)
        effect();
}

} // namespace

void AppCoordinator::toggleRun()
{
    runActions()->toggleRun();
}

void AppCoordinator::showConfigurationWindow()
{
    if (!m_preferences->hasCompletedOnboarding()
        && m_stores.configurationStore()->snapshot().configurations.isEmpty()) {
        // The onboarding window brings the application forward itself.
        m_windows.show(AppWindows::onboarding);
        return;
    }
    m_windows.show(AppWindows::configuration);
    call(m_environment.activateApplication);
}

void AppCoordinator::stopRun()
{
    runActions()->stopRun();
}

void AppCoordinator::stopOperation(const QUuid &operationID)
{
    runActions()->stopOperation(operationID);
}

void AppCoordinator::forceStopRun()
{
    runActions()->forceStopRun();
}

void AppCoordinator::startInteractiveRun(const RunnerConfiguration &configuration)
{
    runActions()->startInteractiveRun(configuration);
}

bool AppCoordinator::hasPendingInteractiveRun() const
{
    return m_runActions && m_runActions->hasPendingInteractiveRun();
}

void AppCoordinator::showSettingsWindow()
{
    m_windows.show(AppWindows::settings);
}

void AppCoordinator::completeOnboarding()
{
    m_preferences->markOnboardingCompleted();
    showConfigurationWindow();
}

void AppCoordinator::resetProjectTrust()
{
    m_stores.trustStore()->resetTrustedContainers();
}

void AppCoordinator::replayOnboarding()
{
    if (const auto onboarding = window(AppWindows::onboarding))
        onboarding->replay();
}

void AppCoordinator::revealLog()
{
    m_desktopActions->revealLog();
}

void AppCoordinator::showLogWindow()
{
    m_windows.show(AppWindows::log);
    call(m_environment.activateApplication);
}

void AppCoordinator::openInXcode()
{
    m_desktopActions->openInXcode();
}

void AppCoordinator::configureCheckForUpdatesMenuItem(MenuItem &item)
{
    m_stores.settingsModels()->updateController()->configureCheckForUpdatesMenuItem(item);
}

void AppCoordinator::selectConfiguration(const QUuid &id)
{
    // An unknown id or a destination that cannot run changes nothing, silently.
    [[maybe_unused]] const bool activated
            = m_stores.configurationStore()->activateConfiguration(id);
}

void AppCoordinator::openDiagnostic(const BuildDiagnostic &diagnostic,
                                    const RunnerConfiguration &configuration)
{
    m_desktopActions->openDiagnostic(diagnostic, configuration);
}
