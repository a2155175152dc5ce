#pragma once

#include "App/AppCommandChannel.h"
#include "App/AppDesktopActions.h"
#include "App/AppEnvironment.h"
#include "App/AppMenus.h"
#include "App/AppRunPresentation.h"
#include "App/AppStores.h"
#include "App/AppWindowActions.h"
#include "App/AppWindowHost.h"
#include "App/AppWindowKey.h"
#include "App/DockPresenceFollower.h"
#include "App/WindowContext.h"
#include "Platform/ApplicationPresenceController.h"
#include "ViewModels/AppActions.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

class ApplicationMenuBar;
class AppRunActions;
class AppRunEngine;
class ApplicationMenuController;
class ConfigurationStore;
class KeyboardShortcutController;
class QuillstemCommandServer;
class QuillstemCommandService;
class QuillstemPreferences;
class RunCoordinator;
class RunHistorySettingsModel;
class RunLogStore;
class RunProgressPresentationCoordinator;
class RunnerOperationStore;
class StatusItemController;
struct BuildDiagnostic;
struct MenuItem;
struct RunnerConfiguration;

// The composition root: builds the stores, services and settings models (AppStores) in a fixed
// order when it is made, every other long-lived object (run coordinator, command channel, run
// actions, progress router) the first time something asks for it, and keeps each for the life of
// the process. The windows are kept by an AppWindowHost and shown by AppWindowActions, the main
// menu, status item and shortcuts kept by AppMenus, the run's state reaches them through an
// AppRunPresentation, and the run actions are an AppRunActions. It is the application's one
// AppActions. Every function it hands out holds
// it weakly: once it is gone, an action does nothing, a test answers false and the presentation
// preference answers "always". Main thread only.
class AppCoordinator final : public QObject, public AppActions
{
    Q_OBJECT

public:
    AppCoordinator(QuillstemPreferences *preferences,
                   ApplicationPresenceController applicationPresenceController,
                   AppEnvironment environment,
                   QObject *parent = nullptr);
    ~AppCoordinator() override;

    // Made by the constructor.
    ConfigurationStore *configurationStore() const { return m_stores.configurationStore(); }
    RunLogStore *logStore() const { return m_stores.logStore(); }
    QuillstemPreferences *preferences() const { return m_preferences; }

    // Made on first read, then kept.
    RunCoordinator *runCoordinator();
    RunnerOperationStore *operationStore();
    RunHistorySettingsModel *runHistorySettings();
    KeyboardShortcutController *keyboardShortcutController();
    ApplicationMenuController *applicationMenuController();
    QuillstemCommandService *commandService() { return m_commandChannel->commandService(); }
    QuillstemCommandServer *commandServer() { return m_commandChannel->commandServer(); }
    AppCommandChannel *commandChannel() { return m_commandChannel.get(); }
    RunProgressPresentationCoordinator *runProgressPresentationCoordinator();
    AppRunActions *runActions();
    // The window of the key (AppWindows.h), built from the window table with the window context
    // the first time it is asked for; null when the table has no builder for it.
    template<typename Window>
    std::shared_ptr<Window> window(AppWindowKey<Window> key)
    {
        return m_windows.window(key);
    }
    // What every window is built with.
    WindowContext windowContext();
    // The coordinator's actions, held weakly.
    WeakAppActions actions() { return WeakAppActions(this, this); }
    // Made by start(); null before.
    StatusItemController *statusItemController() const { return m_menus.statusItemController(); }
    // The menu bar the main menu is installed in.
    ApplicationMenuBar *applicationMenuBar() const { return m_menus.applicationMenuBar(); }

    // The command-line tool inside the application: "Contents/Helpers/quillstem" of the bundle,
    // whether or not it exists.
    QUrl bundledCommandLineToolURL() const;

    // Installs the main menu, opens the socket, shows the status item, starts the shortcuts,
    // subscribes to the state that drives them and decides about onboarding.
    void start(bool showOnboardingIfNeeded);
    // Ends what must not outlive the process: a pending interactive start, the shortcuts, the
    // socket, and the current run (asked to stop as the user's Stop does).
    void stop();
    // Last at quit, once the run has ended: writes what the stores kept after a failed write;
    // what still cannot be written is said in the system log.
    void writePendingChanges();

    // The command server's handler: the command service's answer, or "app_unavailable" once the
    // coordinator is gone.
    static QCoro::Task<QuillstemCommandResponse> handleCommandRequest(
            QPointer<AppCoordinator> coordinator, QuillstemCommandRequest request)
    {
        return AppCommandChannel::handle(
                coordinator ? coordinator->m_commandChannel.get() : nullptr, std::move(request));
    }

    // User actions.
    void toggleRun(ActionOrigin origin) override;
    void startInteractiveRun(const RunnerConfiguration &configuration) override;
    void stopRun() override;
    void stopOperation(const QUuid &operationID) override;
    void forceStopRun() override;
    void selectConfiguration(const QUuid &id) override;
    void showConfigurationWindow() override;
    void showSettingsWindow() override;
    void showLogWindow() override;
    void replayOnboarding() override;
    void completeOnboarding() override;
    void revealLog() override;
    void openInXcode() override;
    void openDiagnostic(const BuildDiagnostic &diagnostic,
                        const RunnerConfiguration &configuration) override;
    void resetProjectTrust() override;
    void configureCheckForUpdatesMenuItem(MenuItem &item);

    // An interactive start is waiting for its turn, its trust answer or its admission.
    bool hasPendingInteractiveRun() const;

private:
    QuillstemPreferences *m_preferences = nullptr;
    DockPresenceFollower m_dockPresence;
    AppEnvironment m_environment;

    // Made by the constructor, in this order.
    AppStores m_stores;
    std::unique_ptr<AppDesktopActions> m_desktopActions;

    // Made on first use.
    std::unique_ptr<AppRunEngine> m_runEngine;
    std::unique_ptr<RunHistorySettingsModel> m_runHistorySettings;
    std::unique_ptr<AppRunActions> m_runActions;
    AppWindowHost m_windows;
    AppWindowActions m_windowActions;
    AppMenus m_menus;
    AppRunPresentation m_runPresentation;
    // Last: stopped and gone before anything its requests reach.
    std::unique_ptr<AppCommandChannel> m_commandChannel;
};
