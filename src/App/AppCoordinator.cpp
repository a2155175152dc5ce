#include "AppCoordinator.h"

#include "App/AppWindowFactory.h"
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
#include "Platform/LoginItemRegistration.h"
#include "Platform/Workspace.h"
#include "Services/AgentSkillInstallationStore.h"
#include "Services/BuildService.h"
#include "Services/ConfigurationStore.h"
#include "Services/FailureNotificationAuthorizationService.h"
#include "Services/LaunchAtLoginService.h"
#include "Process/ProcessRunner.h"
#include "Services/ProjectTrustStore.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "Services/SchemeSettingsReader.h"
#include "Services/SimulatorService.h"
#include "Services/UserNotificationService.h"
#include "Views/AgentSkillSettingsModel.h"
#include "Views/CommandLineToolSettingsModel.h"
#include "Views/ConfigurationWindowControlling.h"
#include "Views/FailureNotificationSettingsModel.h"
#include "Views/LaunchAtLoginSettingsModel.h"
#include "Views/LogWindowControlling.h"
#include "Views/OnboardingWindowControlling.h"
#include "Views/RunHistorySettingsModel.h"
#include "Views/RunProgressPresenting.h"
#include "Views/SettingsWindowControlling.h"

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
    if (!m_environment.windowFactory)
        m_environment.windowFactory = std::make_shared<AppWindowFactory>();
    const AppPaths &paths = m_environment.paths;
    const MainBundle &bundle = m_environment.bundle;

    m_configurationStore = std::make_unique<ConfigurationStore>(paths);
    m_logStore = std::make_unique<RunLogStore>(paths);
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
            AgentSkillInstallation::bundledSkillURL(bundle),
            std::make_unique<AgentSkillInstallationStore>(
                    QUrl::fromLocalFile(paths.agentSkillInstallationsFile())),
            QUrl::fromLocalFile(QDir::homePath()));
    m_agentSkillSettings->refresh();

    m_launchAtLoginSettings = std::make_unique<LaunchAtLoginSettingsModel>(
            LaunchAtLoginService::standard(LoginItemRegistration::standard(),
                                           [](const QUrl &url) { DesktopOpener::open(url); }));

    m_settingsNotificationService = m_environment.notificationService
            ? m_environment.notificationService
            : std::make_shared<UserNotificationService>();
    m_notificationSettings = std::make_unique<FailureNotificationSettingsModel>(
            FailureNotificationAuthorizationService::standard(m_settingsNotificationService.get()));

    m_simulatorService = std::make_shared<SimulatorService>(m_environment.systemPaths,
                                                            std::make_shared<ProcessRunner>());
}

AppCoordinator::~AppCoordinator() = default;

std::function<void()> AppCoordinator::weakly(void (AppCoordinator::*method)())
{
    return [self = QPointer<AppCoordinator>(this), method] {
        if (self)
            (self.data()->*method)();
    };
}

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
    built(QStringLiteral("runCoordinator"));
    return m_runCoordinator.get();
}

RunHistorySettingsModel *AppCoordinator::runHistorySettings()
{
    if (!m_runHistorySettings) {
        RunnerOperationStore *operations = operationStore();
        m_runHistorySettings
                = std::make_unique<RunHistorySettingsModel>(m_logStore.get(), operations);
        built(QStringLiteral("runHistorySettings"));
    }
    return m_runHistorySettings.get();
}

KeyboardShortcutController *AppCoordinator::keyboardShortcutController()
{
    if (!m_keyboardShortcutController) {
        m_keyboardShortcutController = std::make_unique<KeyboardShortcutController>(
                m_environment.shortcutListener,
                weakly(&AppCoordinator::toggleRun),
                weakly(&AppCoordinator::showConfigurationWindow));
        built(QStringLiteral("keyboardShortcutController"));
    }
    return m_keyboardShortcutController.get();
}

ApplicationMenuController *AppCoordinator::applicationMenuController()
{
    if (!m_applicationMenuController) {
        m_applicationMenuBar = std::make_unique<ApplicationMenuBar>();
        m_applicationMenuController = std::make_unique<ApplicationMenuController>(
                m_applicationMenuBar.get(),
                weakly(&AppCoordinator::showConfigurationWindow),
                weakly(&AppCoordinator::showSettingsWindow),
                [self = QPointer<AppCoordinator>(this)](MenuItem &item) {
                    if (self)
                        self->configureCheckForUpdatesMenuItem(item);
                });
        built(QStringLiteral("applicationMenuController"));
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
        built(QStringLiteral("commandServer"));
    }
    return m_commandServer.get();
}

ConfigurationWindowControlling *AppCoordinator::configurationWindowController()
{
    if (!m_configurationWindowController) {
        AppWindowFactory::ConfigurationWindowParameters parameters;
        parameters.store = m_configurationStore.get();
        parameters.runCoordinator = runCoordinator();
        parameters.simulatorService = m_simulatorService.get();
        parameters.runAction =
                [self = QPointer<AppCoordinator>(this)](const RunnerConfiguration &configuration) {
                    if (self)
                        self->startInteractiveRun(configuration);
                };
        parameters.stopAction = [self = QPointer<AppCoordinator>(this)](const QUuid &operationID) {
            if (self)
                self->runCoordinator()->stop(operationID);
        };
        parameters.settingsAction = weakly(&AppCoordinator::showSettingsWindow);
        m_configurationWindowController
                = m_environment.windowFactory->makeConfigurationWindow(std::move(parameters));
        built(QStringLiteral("configurationWindowController"));
    }
    return m_configurationWindowController.get();
}

OnboardingWindowControlling *AppCoordinator::onboardingWindowController()
{
    if (!m_onboardingWindowController) {
        m_onboardingWindowController = m_environment.windowFactory->makeOnboardingWindow(
                {m_configurationStore.get(), weakly(&AppCoordinator::completeOnboarding)});
        built(QStringLiteral("onboardingWindowController"));
    }
    return m_onboardingWindowController.get();
}

SettingsWindowControlling *AppCoordinator::settingsWindowController()
{
    if (!m_settingsWindowController) {
        AppWindowFactory::SettingsWindowParameters parameters;
        parameters.updateSettings = m_updateController->settingsModel();
        parameters.commandLineToolSettings = m_commandLineToolSettings.get();
        parameters.agentSkillSettings = m_agentSkillSettings.get();
        parameters.launchAtLoginSettings = m_launchAtLoginSettings.get();
        parameters.preferences = m_preferences;
        parameters.notificationSettings = m_notificationSettings.get();
        parameters.runHistorySettings = runHistorySettings();
        parameters.resetProjectTrustAction = weakly(&AppCoordinator::resetProjectTrust);
        parameters.replayOnboardingAction = weakly(&AppCoordinator::replayOnboarding);
        m_settingsWindowController
                = m_environment.windowFactory->makeSettingsWindow(std::move(parameters));
        built(QStringLiteral("settingsWindowController"));
    }
    return m_settingsWindowController.get();
}

LogWindowControlling *AppCoordinator::logWindowController()
{
    if (!m_logWindowController) {
        m_logWindowController = m_environment.windowFactory->makeLogWindow({m_logStore.get()});
        built(QStringLiteral("logWindowController"));
    }
    return m_logWindowController.get();
}

namespace {

std::function<RunProgressPresentation()> presentationPreference(
        QPointer<AppCoordinator> coordinator)
{
    return [coordinator] {
        return coordinator ? coordinator->preferences()->runProgressPresentation()
                           : RunProgressPresentation::always;
    };
}

} // namespace

RunProgressPresenting *AppCoordinator::runProgressWindowController()
{
    if (!m_runProgressWindowController) {
        const QPointer<AppCoordinator> self(this);
        AppWindowFactory::RunProgressWindowParameters parameters;
        parameters.logStore = m_logStore.get();
        parameters.preferences = m_preferences;
        parameters.stopAction = [self] {
            if (self)
                self->runCoordinator()->stop();
        };
        parameters.retryAction = [self](const RunnerConfiguration &configuration) {
            if (self)
                self->startInteractiveRun(configuration);
        };
        parameters.revealLogAction = weakly(&AppCoordinator::revealLog);
        parameters.openDiagnosticAction = [self](const BuildDiagnostic &diagnostic,
                                                 const RunnerConfiguration &configuration) {
            if (self)
                self->openDiagnostic(diagnostic, configuration);
        };
        parameters.presentationPreference = presentationPreference(self);
        m_runProgressWindowController
                = m_environment.windowFactory->makeRunProgressWindow(std::move(parameters));
        built(QStringLiteral("runProgressWindowController"));
    }
    return m_runProgressWindowController.get();
}

RunProgressPresenting *AppCoordinator::commandLineRunProgressWindowController()
{
    if (!m_commandLineRunProgressWindowController) {
        m_commandLineRunProgressWindowController
                = m_environment.windowFactory->makeCommandLineRunProgressWindow(
                        {m_logStore.get(),
                         m_preferences,
                         presentationPreference(QPointer<AppCoordinator>(this))});
        built(QStringLiteral("commandLineRunProgressWindowController"));
    }
    return m_commandLineRunProgressWindowController.get();
}

RunProgressPresentationCoordinator *AppCoordinator::runProgressPresentationCoordinator()
{
    if (!m_runProgressPresentationCoordinator) {
        runProgressWindowController();
        commandLineRunProgressWindowController();
        m_runProgressPresentationCoordinator = std::make_unique<RunProgressPresentationCoordinator>(
                m_runProgressWindowController, m_commandLineRunProgressWindowController);
        built(QStringLiteral("runProgressPresentationCoordinator"));
    }
    return m_runProgressPresentationCoordinator.get();
}
