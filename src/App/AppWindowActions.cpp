#include "AppWindowActions.h"

#include "App/AppWindowHost.h"
#include "App/AppWindows.h"
#include "Services/ConfigurationStore.h"
#include "Services/QuillstemPreferences.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "Views/Onboarding/OnboardingWindowControlling.h"
#include "Views/WindowControlling.h"
#include "WidgetKit/KeyboardRouter.h"

AppWindowActions::AppWindowActions(Collaborators collaborators)
    : m_collaborators(std::move(collaborators))
{ }

bool AppWindowActions::onboardingStandsIn() const
{
    if (m_collaborators.preferences->hasCompletedOnboarding())
        return false;
    // Only a first launch comes this far, where the file is small or missing: waiting for its
    // read costs nothing, and the answer is about what is stored.
    m_collaborators.configurationStore->waitUntilLoaded();
    return m_collaborators.configurationStore->snapshot().configurations.isEmpty();
}

void AppWindowActions::activateApplication() const
{
    // A window that came unprompted waits for a click: the application stays where it was.
    if (KeyboardRouter::instance()->summons() == KeyboardRouter::Summons::unprompted)
        return;
    if (m_collaborators.activateApplication)
        m_collaborators.activateApplication();
}

void AppWindowActions::showConfigurationWindow()
{
    if (onboardingStandsIn()) {
        // The onboarding window brings the application forward itself.
        m_collaborators.windows->show(AppWindows::onboarding);
        return;
    }
    // The editor lists what is stored from its first picture.
    m_collaborators.configurationStore->waitUntilLoaded();
    m_collaborators.windows->show(AppWindows::configuration);
    activateApplication();
}

void AppWindowActions::showSettingsWindow()
{
    m_collaborators.windows->show(AppWindows::settings);
}

void AppWindowActions::showLogWindow()
{
    m_collaborators.windows->show(AppWindows::log);
    activateApplication();
}

void AppWindowActions::replayOnboarding()
{
    if (const auto onboarding = m_collaborators.windows->window(AppWindows::onboarding))
        onboarding->replay();
}

void AppWindowActions::completeOnboarding()
{
    m_collaborators.preferences->markOnboardingCompleted();
    showConfigurationWindow();
}

void AppWindowActions::offerOnboarding()
{
    if (m_collaborators.preferences->hasCompletedOnboarding())
        return;
    m_collaborators.configurationStore->waitUntilLoaded();
    if (!m_collaborators.configurationStore->snapshot().configurations.isEmpty()) {
        // Set up by an earlier version that did not record onboarding: nothing to show.
        m_collaborators.preferences->markOnboardingCompleted();
        return;
    }
    if (const auto onboarding = m_collaborators.windows->window(AppWindows::onboarding))
        onboarding->showWindow();
}

void AppWindowActions::writePendingEdits()
{
    if (const auto window = m_collaborators.windows->built(AppWindows::configuration)) {
        if (auto *controller = dynamic_cast<ConfigurationWindowController *>(window.get()))
            controller->writePendingEdits();
    }
}
