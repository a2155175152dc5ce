#include "AppCoordinator.h"

#include "App/AppWindows.h"
#include "App/ApplicationMenuBar.h"
#include "App/ApplicationMenuController.h"
#include "App/DesktopOpener.h"
#include "App/KeyboardShortcutController.h"
#include "App/RunProgressPresentationCoordinator.h"
#include "App/StatusItemController.h"
#include "App/UpdateController.h"
#include "Commands/QuillstemCommandServer.h"
#include "Commands/QuillstemCommandService.h"
#include "Commands/QuillstemSocketPaths.h"
#include "Execution/ApplicationRunDriver.h"
#include "Execution/ExecutionDriverRegistry.h"
#include "Models/AgentSkillInstallation.h"
#include "Models/UpdateConfiguration.h"
#include "Platform/CrashReporterHangTrackingController.h"
#include "Platform/KeyboardShortcutSettings.h"
#include "Platform/LoginItemRegistration.h"
#include "Platform/Workspace.h"
#include "Process/ProcessRunner.h"
#include "Services/AgentSkillInstallationStore.h"
#include "Services/BuildService.h"
#include "Services/ConfigurationStore.h"
#include "Services/FailureNotificationAuthorizationService.h"
#include "Services/LaunchAtLoginService.h"
#include "Services/PendingWriteRetry.h"
#include "Services/ProjectTrustStore.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "Services/SchemeSettingsReader.h"
#include "Services/SimulatorService.h"
#include "Services/UserNotificationService.h"
#include "ViewModels/Settings/AgentSkillSettingsModel.h"
#include "ViewModels/Settings/CommandLineToolSettingsModel.h"
#include "ViewModels/Settings/FailureNotificationSettingsModel.h"
#include "ViewModels/Settings/LaunchAtLoginSettingsModel.h"
#include "ViewModels/Settings/RunHistorySettingsModel.h"
#include "Views/Progress/RunProgressPresenting.h"
#include "Views/Settings/AgentSkillFolderChooser.h"

#include <QDir>

AppCoordinator::AppCoordinator(QuillstemPreferences *preferences,
                               ApplicationPresenceController applicationPresenceController,
                               AppEnvironment environment,
                               QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_applicationPresenceController(std::move(applicationPresenceController))
    , m_environment(std::move(environment))
{
    const AppPaths &paths = m_environment.paths;
    const MainBundle &bundle = m_environment.bundle;

    m_configurationStore = std::make_unique<ConfigurationStore>(paths);
    m_logStore = std::make_unique<RunLogStore>(paths);
    m_pendingWrites = std::make_unique<PendingWriteRetry>();
    m_pendingWrites->watch(m_configurationStore.get());
    m_pendingWrites->watch(m_logStore.get());
    m_trustStore = std::make_unique<ProjectTrustStore>(
            *m_environment.defaults,
            std::make_unique<CrashReporterHangTrackingController>(),
            m_environment.trustAlertPresenter,
            ProjectTrustStore::defaultKey());

    // A build whose Info values name no valid feed has no updater.
    m_updateController = std::make_unique<UpdateController>(
            UpdateConfiguration::fromInfoDictionary(bundle.infoDictionary()),
            UpdateController::standardUpdaterFactory(
                    m_environment.defaults,
                    bundle.infoValue(QStringLiteral("CFBundleVersion")).toString()),
            UpdateController::standardCheckPresenter(
                    bundle.infoValue(QStringLiteral("CFBundleShortVersionString")).toString()));

    m_commandLineToolSettings = std::make_unique<CommandLineToolSettingsModel>(
            bundledCommandLineToolURL(),
            QUrl::fromLocalFile(QuillstemSocketPaths::commandLineToolInstallationPath()),
            m_environment.systemPaths);
    m_commandLineToolSettings->refresh();

    m_agentSkillSettings = std::make_unique<AgentSkillSettingsModel>(
            AgentSkillInstallation::bundledSkillURL(bundle.resourcePath()),
            std::make_unique<AgentSkillInstallationStore>(
                    QUrl::fromLocalFile(paths.agentSkillInstallationsFile())),
            QUrl::fromLocalFile(QDir::homePath()),
            AgentSkillSettingsModel::defaultInstallAction(),
            AgentSkillSettingsModel::defaultUninstallAction(),
            [] { return AgentSkillFolderChooser::choose(); });
    m_agentSkillSettings->refresh();

    m_launchAtLoginSettings = std::make_unique<LaunchAtLoginSettingsModel>(
            LaunchAtLoginService::standard(LoginItemRegistration::standard(),
                                           [](const QUrl &url) { DesktopOpener::open(url); }));

    m_settingsNotificationService = m_environment.notificationService
            ? m_environment.notificationService
            : std::make_shared<UserNotificationService>();
    m_notificationSettings = std::make_unique<FailureNotificationSettingsModel>(
            FailureNotificationAuthorizationService::standard(m_settingsNotificationService.get()));

    m_shortcutSettings = std::make_unique<KeyboardShortcutSettings>(m_environment.defaults);

    m_simulatorService = std::make_shared<SimulatorService>(m_environment.systemPaths,
                                                            std::make_shared<ProcessRunner>());
}

AppCoordinator::~AppCoordinator() = default;

QUrl AppCoordinator::bundledCommandLineToolURL() const
{
    return QUrl::fromLocalFile(QDir(m_environment.bundle.bundlePath())
                                       .filePath(QStringLiteral("Contents/Helpers/quillstem")));
}

RunnerOperationStore *AppCoordinator::operationStore()
{
    runCoordinator();
    return m_operationStore.get();
}

RunCoordinator *AppCoordinator::runCoordinator()
{
    if (m_runCoordinator)
        return m_runCoordinator.get();

    // The history is read, and an operation an earlier exit left unfinished is ended, now.
    m_operationStore = std::make_unique<RunnerOperationStore>(m_environment.paths);
    m_pendingWrites->watch(m_operationStore.get());

    RunCoordinator::Services services;
    services.logStore = m_logStore.get();
    services.operationStore = m_operationStore.get();
    services.buildService = m_environment.buildService
            ? m_environment.buildService
            : std::make_shared<BuildService>(m_environment.paths);
    services.launchSettingsReader = [reader = SchemeSettingsReader()](const QString &containerPath,
                                                                      ProjectContainerKind kind,
                                                                      const QString &scheme) {
        return reader.launchSettings(containerPath, kind, scheme);
    };
    if (m_environment.driverRegistry) {
        services.driverRegistry = m_environment.driverRegistry;
    } else {
        ApplicationRunDriver::Collaborators collaborators;
        collaborators.pendingRunner = std::make_shared<ProcessRunner>();
        collaborators.workspace = m_environment.workspace.get();
        collaborators.commandFactory = ExecutionCommandFactory(m_environment.systemPaths);
        const QList<std::shared_ptr<ExecutionDriver>> drivers{
                std::make_shared<ApplicationRunDriver>(std::move(collaborators),
                                                       ExecutionMode::run)};
        services.driverRegistry = std::make_shared<ExecutionDriverRegistry>(drivers);
    }
    services.notificationService = m_environment.notificationService
            ? m_environment.notificationService
            : std::make_shared<UserNotificationService>();
    services.failureNotificationsEnabled
            = RunCoordinator::failureNotificationTest(this, m_preferences);
    m_runCoordinator = std::make_unique<RunCoordinator>(std::move(services));
    return m_runCoordinator.get();
}

RunHistorySettingsModel *AppCoordinator::runHistorySettings()
{
    if (!m_runHistorySettings) {
        RunnerOperationStore *operations = operationStore();
        m_runHistorySettings = std::make_unique<RunHistorySettingsModel>(
                m_logStore.get(), operations, [](const QUrl &folder) {
                    DesktopOpener::open(folder);
                });
    }
    return m_runHistorySettings.get();
}

KeyboardShortcutController *AppCoordinator::keyboardShortcutController()
{
    if (!m_keyboardShortcutController) {
        m_keyboardShortcutController = std::make_unique<KeyboardShortcutController>(
                m_environment.shortcutListener,
                actions().bind(&AppActions::toggleRun),
                actions().bind(&AppActions::showConfigurationWindow));
    }
    return m_keyboardShortcutController.get();
}

ApplicationMenuController *AppCoordinator::applicationMenuController()
{
    if (!m_applicationMenuController) {
        m_applicationMenuBar = std::make_unique<ApplicationMenuBar>();
        m_applicationMenuController = std::make_unique<ApplicationMenuController>(
                m_applicationMenuBar.get(),
                actions().bind(&AppActions::showConfigurationWindow),
                actions().bind(&AppActions::showSettingsWindow),
                [self = QPointer<AppCoordinator>(this)](MenuItem &item) {
                    if (self)
                        self->configureCheckForUpdatesMenuItem(item);
                });
    }
    return m_applicationMenuController.get();
}

QuillstemCommandServer *AppCoordinator::commandServer()
{
    if (!m_commandServer) {
        const QString socketPath = QuillstemSocketPaths::socketPath(
                m_environment.paths, m_environment.processEnvironment);
        m_commandServer = std::make_unique<QuillstemCommandServer>(
                socketPath,
                [self = QPointer<AppCoordinator>(this)](QuillstemCommandRequest request) {
                    return handleCommandRequest(self, std::move(request));
                });
    }
    return m_commandServer.get();
}

WindowContext AppCoordinator::windowContext()
{
    WindowContext context;
    context.configurationStore = m_configurationStore.get();
    context.logStore = m_logStore.get();
    context.operationStore = operationStore();
    context.runCoordinator = runCoordinator();
    context.simulatorService = m_simulatorService.get();
    context.preferences = m_preferences;
    context.defaults = m_environment.defaults;
    context.systemPaths = m_environment.systemPaths;
    context.updateSettings = m_updateController->settingsModel();
    context.commandLineToolSettings = m_commandLineToolSettings.get();
    context.agentSkillSettings = m_agentSkillSettings.get();
    context.launchAtLoginSettings = m_launchAtLoginSettings.get();
    context.notificationSettings = m_notificationSettings.get();
    context.runHistorySettings = runHistorySettings();
    context.shortcutSettings = m_shortcutSettings.get();
    context.infoDictionary = m_environment.bundle.infoDictionary();
    context.presentationPreference = [self = QPointer<AppCoordinator>(this)] {
        return self ? self->preferences()->runProgressPresentation()
                    : RunProgressPresentation::always;
    };
    context.activateApplication = m_environment.activateApplication;
    context.beep = m_environment.beep;
    context.progressPanelSleep = m_environment.progressPanelSleep;
    context.openPanel = m_environment.openPanel;
    context.actions = actions();
    return context;
}

RunProgressPresentationCoordinator *AppCoordinator::runProgressPresentationCoordinator()
{
    if (!m_runProgressPresentationCoordinator) {
        // The interactive panel first, then the command-line one.
        std::shared_ptr<RunProgressPresenting> interactive = window(AppWindows::runProgress);
        std::shared_ptr<RunProgressPresenting> commandLine
                = window(AppWindows::commandLineRunProgress);
        m_runProgressPresentationCoordinator = std::make_unique<RunProgressPresentationCoordinator>(
                std::move(interactive), std::move(commandLine));
    }
    return m_runProgressPresentationCoordinator.get();
}
