// Starting the coordinator, the three state subscriptions, and stopping.

#include "App/AppRunActions.h"
#include "App/AppWindows.h"
#include "App/ApplicationMenuController.h"
#include "App/KeyboardShortcutController.h"
#include "App/RunStatusRelay.h"
#include "AppCoordinator.h"
#include "Commands/QuillstemCommandServer.h"
#include "Platform/SystemLog.h"
#include "Services/ConfigurationStore.h"
#include "Services/PendingWriteRetry.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunCoordinator.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "Views/Onboarding/OnboardingWindowControlling.h"

void AppCoordinator::start(bool showOnboardingIfNeeded)
{
    applicationMenuController()->install();
    startCommandServer();
    m_menus.createStatusItem();
    keyboardShortcutController()->start();
    subscribe();

    if (!showOnboardingIfNeeded || m_preferences->hasCompletedOnboarding())
        return;
    if (!m_stores.configurationStore()->snapshot().configurations.isEmpty()) {
        // Set up by an earlier version that did not record onboarding: nothing to show.
        m_preferences->markOnboardingCompleted();
        return;
    }
    if (const auto onboarding = window(AppWindows::onboarding))
        onboarding->showWindow();
}

void AppCoordinator::startCommandServer()
{
    const auto started = commandServer()->start();
    if (!started)
        SystemLog::write(QStringLiteral("Quillstem command server unavailable: ")
                         + started.error().description());
}

void AppCoordinator::subscribe()
{
    if (m_isSubscribed)
        return;
    m_isSubscribed = true;

    // Each subscription gets the current value now and then every change, synchronously where
    // the change is published.
    m_dockPresence.start();

    if (!m_statusRelay) {
        RunStatusRelay::Targets targets;
        targets.statusItem = [this] {
            return m_menus.statusItemController();
        };
        targets.progressRouter = [this] {
            return runProgressPresentationCoordinator();
        };
        targets.runHistorySettings = [this] {
            return runHistorySettings();
        };
        m_statusRelay = std::make_unique<RunStatusRelay>(
                RunStatusRelay::Sources{
                        m_stores.configurationStore(), runCoordinator(), m_stores.logStore()},
                std::move(targets));
    }
    m_statusRelay->start();
}

void AppCoordinator::stop()
{
    if (m_runActions)
        m_runActions->cancelPendingInteractiveRun();
    keyboardShortcutController()->stop();
    commandServer()->stop();
    runCoordinator()->stop();
}

void AppCoordinator::writePendingChanges()
{
    // Edits the configuration editor's autosave still waits for are pending changes too. Only a
    // window already built can hold any.
    if (const auto window = m_windows.built(AppWindows::configuration)) {
        if (auto *controller = dynamic_cast<ConfigurationWindowController *>(window.get()))
            controller->model()->flushPendingSave();
    }
    (void)m_stores.pendingWrites()->finish();
}
