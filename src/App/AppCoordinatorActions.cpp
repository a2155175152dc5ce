// The user's actions, each handed to what does it: the run actions to an AppRunActions, the
// windows' to an AppWindowActions, those handing something to another application to an
// AppDesktopActions; the settings actions are the stores'.

#include "App/AppRunActions.h"
#include "App/AppSettingsModels.h"
#include "App/MenuItem.h"
#include "App/UpdateController.h"
#include "AppCoordinator.h"
#include "Services/ConfigurationStore.h"
#include "Services/ProjectTrustStore.h"

void AppCoordinator::toggleRun(ActionOrigin origin)
{
    runActions()->toggleRun(origin);
}

void AppCoordinator::showConfigurationWindow()
{
    m_windowActions.showConfigurationWindow();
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
    runActions()->startInteractiveRun(configuration, ActionOrigin::ourWindow);
}

bool AppCoordinator::hasPendingInteractiveRun() const
{
    return m_runActions && m_runActions->hasPendingInteractiveRun();
}

void AppCoordinator::showSettingsWindow()
{
    m_windowActions.showSettingsWindow();
}

void AppCoordinator::completeOnboarding()
{
    m_windowActions.completeOnboarding();
}

void AppCoordinator::resetProjectTrust()
{
    m_stores.trustStore()->resetTrustedContainers();
}

void AppCoordinator::replayOnboarding()
{
    m_windowActions.replayOnboarding();
}

void AppCoordinator::revealLog()
{
    m_desktopActions->revealLog();
}

void AppCoordinator::showLogWindow()
{
    m_windowActions.showLogWindow();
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
