// Starting the coordinator, its state subscriptions, and stopping.

#include "App/AppRunActions.h"
#include "App/ApplicationMenuController.h"
#include "App/KeyboardShortcutController.h"
#include "AppCoordinator.h"
#include "Commands/QuillstemCommandServer.h"
#include "Services/ConfigurationStore.h"
#include "Services/PendingWriteRetry.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunCoordinator.h"

void AppCoordinator::start(bool showOnboardingIfNeeded)
{
    applicationMenuController()->install();
    m_commandChannel->start();
    m_menus.createStatusItem();
    keyboardShortcutController()->start();
    // Each subscription gets the current value now and then every change, synchronously where
    // the change is published; each starts once only.
    m_dockPresence.start();
    m_runPresentation.start();
    if (showOnboardingIfNeeded)
        m_windowActions.offerOnboarding();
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
    // Edits the configuration editor's autosave still waits for are pending changes too.
    m_windowActions.writePendingEdits();
    // The configurations are written on a thread of their own: what is still being written ends
    // here, so that a write that fails now is tried once more and told like any other.
    m_stores.configurationStore()->waitForWrites();
    (void)m_stores.pendingWrites()->finish();
}
