// Starting the coordinator, the three state subscriptions, and stopping.

#include "App/AppWindows.h"
#include "App/ApplicationMenuController.h"
#include "App/KeyboardShortcutController.h"
#include "App/RunProgressPresentationCoordinator.h"
#include "App/RunnerMenuController.h"
#include "App/StatusItemController.h"
#include "AppCoordinator.h"
#include "Commands/QuillstemCommandServer.h"
#include "Platform/SystemLog.h"
#include "Services/ConfigurationStore.h"
#include "Services/PendingWriteRetry.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "ViewModels/Settings/RunHistorySettingsModel.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "Views/Onboarding/OnboardingWindowControlling.h"
#include "Views/Progress/RunProgressPresenting.h"

#include <QCoreApplication>

void AppCoordinator::start(bool showOnboardingIfNeeded)
{
    applicationMenuController()->install();
    startCommandServer();
    createStatusItem();
    keyboardShortcutController()->start();
    subscribe();

    if (!showOnboardingIfNeeded || m_preferences->hasCompletedOnboarding())
        return;
    if (!m_configurationStore->snapshot().configurations.isEmpty()) {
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

void AppCoordinator::createStatusItem()
{
    if (m_statusItemController)
        return;
    RunnerMenuController::Actions menuActions;
    menuActions.run = actions().bind(&AppActions::toggleRun);
    menuActions.forceStop = actions().bind(&AppActions::forceStopRun);
    menuActions.configure = actions().bind(&AppActions::showConfigurationWindow);
    menuActions.showLog = actions().bind(&AppActions::showLogWindow);
    menuActions.openInXcode = actions().bind(&AppActions::openInXcode);
    menuActions.settings = actions().bind(&AppActions::showSettingsWindow);
    menuActions.configureCheckForUpdatesMenuItem
            = [self = QPointer<AppCoordinator>(this)](MenuItem &item) {
                  if (self)
                      self->configureCheckForUpdatesMenuItem(item);
              };
    menuActions.selectConfiguration = actions().bind(&AppActions::selectConfiguration);
    // Quitting needs no coordinator.
    menuActions.quit = [] {
        QCoreApplication::quit();
    };
    m_statusItemController = std::make_unique<StatusItemController>(
            actions().bind(&AppActions::toggleRun),
            std::make_unique<RunnerMenuController>(std::move(menuActions)),
            m_environment.showsStatusItem);
}

void AppCoordinator::subscribe()
{
    if (m_isSubscribed)
        return;
    m_isSubscribed = true;

    // Each subscription gets the current value now and then every change, synchronously where
    // the change is published.
    connect(m_preferences,
            &QuillstemPreferences::showsDockIconChanged,
            this,
            &AppCoordinator::deliverShowsDockIcon);
    deliverShowsDockIcon(m_preferences->showsDockIcon());

    RunCoordinator *run = runCoordinator();
    const auto noteOperationOfActivity = [this, run] {
        const std::optional<RunnerOperation> operation = run->activeOperation();
        m_operationOfActivity = operation ? std::optional(operation->id) : std::nullopt;
    };
    // Before the refresh below, which reads it.
    connect(run, &RunCoordinator::activityChanged, this, noteOperationOfActivity);
    noteOperationOfActivity();
    connect(m_configurationStore.get(),
            &ConfigurationStore::snapshotChanged,
            this,
            &AppCoordinator::statusInputChanged);
    connect(run, &RunCoordinator::activityChanged, this, &AppCoordinator::statusInputChanged);
    connect(m_logStore.get(), &RunLogStore::textChanged, this, &AppCoordinator::statusInputChanged);
    statusInputChanged();

    RunProgressPresentationCoordinator *router = runProgressPresentationCoordinator();
    connect(run,
            &RunCoordinator::activeOperationContextChanged,
            this,
            [router](const std::optional<RunnerOperationContext> &context) {
                router->present(context);
            });
    router->present(run->activeOperationContext());
}

void AppCoordinator::deliverShowsDockIcon(bool showsDockIcon)
{
    // Consecutive equal values are delivered once.
    if (m_deliveredShowsDockIcon == showsDockIcon)
        return;
    m_deliveredShowsDockIcon = showsDockIcon;
    applyDockPresence(showsDockIcon);
}

void AppCoordinator::applyDockPresence(bool showsDockIcon)
{
    const ActivationPolicy wanted
            = showsDockIcon ? ActivationPolicy::regular : ActivationPolicy::accessory;
    if (m_applicationPresenceController.activationPolicyProvider() == wanted)
        return;
    if (m_applicationPresenceController.activationPolicySetter(wanted))
        return;
    // Refused: the preference follows what the application really shows.
    const bool reallyShows = m_applicationPresenceController.activationPolicyProvider()
            == ActivationPolicy::regular;
    if (reallyShows != showsDockIcon)
        m_preferences->setShowsDockIcon(reallyShows);
    SystemLog::write(QStringLiteral("Quillstem could not update its Dock presence."));
}

void AppCoordinator::statusInputChanged()
{
    refreshStatus(
            m_configurationStore->snapshot(), m_runCoordinator->activity(), m_logStore->text());
}

void AppCoordinator::refreshStatus(const ConfigurationStoreSnapshot &snapshot,
                                   const RunnerActivity &activity,
                                   const QString &logText)
{
    // Called for every piece of a build's output: each step must stay cheap.
    if (m_statusItemController) {
        m_statusItemController->update(activity,
                                       snapshot.configurations,
                                       snapshot.activeConfigurationID,
                                       !logText.isEmpty());
    }

    RunProgressPresentationCoordinator *router = runProgressPresentationCoordinator();
    const std::optional<RunnerOperationContext> &presented = router->presentedContext();
    RunCoordinator *run = runCoordinator();
    const std::optional<RunnerOperationContext> &active = run->activeOperationContext();
    if (presented && active && active->operation.id == presented->operation.id
        && m_operationOfActivity == active->operation.id) {
        if (RunProgressPresenting *presenter = router->presenter(presented->origin)) {
            presenter->update(presented->operation.id,
                              activity,
                              run->launchedProcessIdentifier(),
                              run->fullFailureDescription());
        }
    }

    runHistorySettings()->setRunActive(activity.isBusy());
}

void AppCoordinator::stop()
{
    if (m_interactiveRunTask) {
        m_interactiveRunTask->cancelled = true;
        m_interactiveRunTask.reset();
    }
    keyboardShortcutController()->stop();
    commandServer()->stop();
    runCoordinator()->stop();
}

void AppCoordinator::writePendingChanges()
{
    // Edits the configuration editor's autosave still waits for are pending changes too. Only a
    // window already built can hold any.
    if (const auto built = m_windows.find(AppWindows::configuration.name);
        built != m_windows.end() && built->second) {
        if (auto *controller = dynamic_cast<ConfigurationWindowController *>(
                    static_cast<WindowControlling *>(built->second.get())))
            controller->model()->flushPendingSave();
    }
    (void)m_pendingWrites->finish();
}
