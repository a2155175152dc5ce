#pragma once

#include "App/AppEnvironment.h"
#include "App/AppWindowKey.h"
#include "App/WindowContext.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Platform/ApplicationPresenceController.h"
#include "ViewModels/AppActions.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <string>

class AgentSkillSettingsModel;
class ApplicationMenuBar;
class ApplicationMenuController;
class CommandLineToolSettingsModel;
class ConfigurationStore;
class FailureNotificationSettingsModel;
class KeyboardShortcutController;
class KeyboardShortcutSettings;
class LaunchAtLoginSettingsModel;
class PendingWriteRetry;
class ProjectTrustStore;
class QuillstemCommandServer;
class QuillstemCommandService;
class QuillstemPreferences;
class RunCoordinator;
class RunHistorySettingsModel;
class RunLogStore;
class RunProgressPresentationCoordinator;
class RunnerActivity;
class RunnerOperationStore;
class SimulatorService;
class StatusItemController;
class UpdateController;
class UserNotificationServicing;
struct BuildDiagnostic;
struct ConfigurationStoreSnapshot;
struct MenuItem;
struct RunnerConfiguration;

// The composition root: builds the stores, services and settings models in a fixed order when
// it is made, every other long-lived object (run coordinator, command channel, shortcuts, main
// menu, windows, progress router) the first time something asks for it, and keeps each for the
// life of the process. It is the application's one AppActions. Every function it hands out
// holds it weakly: once it is gone, an action does nothing, a test answers false and the
// presentation preference answers "always". Main thread only.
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
    ConfigurationStore *configurationStore() const { return m_configurationStore.get(); }
    RunLogStore *logStore() const { return m_logStore.get(); }
    ProjectTrustStore *trustStore() const { return m_trustStore.get(); }
    UpdateController *updateController() const { return m_updateController.get(); }
    CommandLineToolSettingsModel *commandLineToolSettings() const
    {
        return m_commandLineToolSettings.get();
    }
    AgentSkillSettingsModel *agentSkillSettings() const { return m_agentSkillSettings.get(); }
    LaunchAtLoginSettingsModel *launchAtLoginSettings() const
    {
        return m_launchAtLoginSettings.get();
    }
    QuillstemPreferences *preferences() const { return m_preferences; }
    const ApplicationPresenceController &applicationPresenceController() const
    {
        return m_applicationPresenceController;
    }
    FailureNotificationSettingsModel *notificationSettings() const
    {
        return m_notificationSettings.get();
    }
    SimulatorService *simulatorService() const { return m_simulatorService.get(); }

    // Made on first read, then kept.
    RunCoordinator *runCoordinator();
    RunnerOperationStore *operationStore();
    RunHistorySettingsModel *runHistorySettings();
    KeyboardShortcutController *keyboardShortcutController();
    ApplicationMenuController *applicationMenuController();
    QuillstemCommandService *commandService();
    QuillstemCommandServer *commandServer();
    RunProgressPresentationCoordinator *runProgressPresentationCoordinator();
    // The window of the key (AppWindows.h), built from the window table with the window context
    // the first time it is asked for; null when the table has no builder for it.
    template<typename Window>
    std::shared_ptr<Window> window(AppWindowKey<Window> key);
    // What every window is built with.
    WindowContext windowContext();
    // The coordinator's actions, held weakly.
    WeakAppActions actions() { return WeakAppActions(this, this); }
    // Made by start(); null before.
    StatusItemController *statusItemController() const { return m_statusItemController.get(); }
    // The menu bar the main menu is installed in.
    ApplicationMenuBar *applicationMenuBar() const { return m_applicationMenuBar.get(); }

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
    void applyDockPresence(bool showsDockIcon);
    void refreshStatus(const ConfigurationStoreSnapshot &snapshot,
                       const RunnerActivity &activity,
                       const QString &logText);

    // The command server's handler: the command service's answer, or "app_unavailable" once the
    // coordinator is gone.
    static QCoro::Task<QuillstemCommandResponse> handleCommandRequest(
            QPointer<AppCoordinator> coordinator, QuillstemCommandRequest request);

    // User actions.
    void toggleRun() override;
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
    bool hasPendingInteractiveRun() const { return m_interactiveRunTask != nullptr; }

private:
    struct InteractiveRunTask
    {
        bool cancelled = false;
    };

    void createStatusItem();
    void subscribe();
    void deliverShowsDockIcon(bool showsDockIcon);
    void statusInputChanged();
    void runInteractiveStart(std::shared_ptr<InteractiveRunTask> task,
                             RunnerConfiguration configuration);
    // Opens the container with that application; only a failure is heard (the beep).
    QCoro::Task<> openContainer(QUrl applicationURL, QString containerPath);
    void startCommandServer();

    QuillstemPreferences *m_preferences = nullptr;
    ApplicationPresenceController m_applicationPresenceController;
    AppEnvironment m_environment;

    // Made by the constructor, in this order.
    std::unique_ptr<ConfigurationStore> m_configurationStore;
    std::unique_ptr<RunLogStore> m_logStore;
    std::unique_ptr<ProjectTrustStore> m_trustStore;
    std::unique_ptr<UpdateController> m_updateController;
    std::unique_ptr<CommandLineToolSettingsModel> m_commandLineToolSettings;
    std::unique_ptr<AgentSkillSettingsModel> m_agentSkillSettings;
    std::unique_ptr<LaunchAtLoginSettingsModel> m_launchAtLoginSettings;
    std::shared_ptr<UserNotificationServicing> m_settingsNotificationService;
    std::unique_ptr<FailureNotificationSettingsModel> m_notificationSettings;
    std::unique_ptr<KeyboardShortcutSettings> m_shortcutSettings;
    // Shared with the command service, which takes it as its simulator capability.
    std::shared_ptr<SimulatorService> m_simulatorService;
    // Watches the stores above, and the operation store once it is made.
    std::unique_ptr<PendingWriteRetry> m_pendingWrites;

    // Made on first use.
    std::unique_ptr<RunnerOperationStore> m_operationStore;
    std::unique_ptr<RunCoordinator> m_runCoordinator;
    std::unique_ptr<RunHistorySettingsModel> m_runHistorySettings;
    std::unique_ptr<KeyboardShortcutController> m_keyboardShortcutController;
    std::unique_ptr<ApplicationMenuBar> m_applicationMenuBar;
    std::unique_ptr<ApplicationMenuController> m_applicationMenuController;
    std::unique_ptr<QuillstemCommandService> m_commandService;
    // By key name; each holds the window the key names.
    std::map<std::string, std::shared_ptr<void>, std::less<>> m_windows;
    std::unique_ptr<RunProgressPresentationCoordinator> m_runProgressPresentationCoordinator;
    // The operation the run coordinator's activity belongs to. A new operation is published, and
    // its log begun, before its first activity: until then the activity tells how the previous
    // one ended, which must not reach the new operation's panel.
    std::optional<QUuid> m_operationOfActivity;
    std::unique_ptr<StatusItemController> m_statusItemController;
    // Last: stopped and gone before anything its requests reach.
    std::unique_ptr<QuillstemCommandServer> m_commandServer;

    bool m_isSubscribed = false;
    std::optional<bool> m_deliveredShowsDockIcon;
    std::shared_ptr<InteractiveRunTask> m_interactiveRunTask;
};

template<typename Window>
std::shared_ptr<Window> AppCoordinator::window(AppWindowKey<Window> key)
{
    auto found = m_windows.find(key.name);
    if (found == m_windows.end() || !found->second) {
        std::shared_ptr<Window> built = m_environment.windows.build(key, windowContext());
        found = m_windows.insert_or_assign(std::string(key.name), std::move(built)).first;
    }
    return std::static_pointer_cast<Window>(found->second);
}
