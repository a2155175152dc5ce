/*
 * Builds the settings panes' models from the environment, in a fixed order, and hands them to the
 * settings window through fill(). The command-line tool and agent skill models are refreshed as
 * soon as they are made, so a pane reading them sees a refreshed state. The notification service
 * is kept as a member because the authorization service receives only a raw pointer to it. fill()
 * sets just the six fields it owns and leaves every other field of SettingsWindowModels as the
 * caller set it.
 */
#include "AppSettingsModels.h"

#include "App/AppEnvironment.h"
#include "App/DesktopOpener.h"
#include "App/UpdateController.h"
#include "Commands/QuillstemSocketPaths.h"
#include "Models/AgentSkillInstallation.h"
#include "Models/UpdateConfiguration.h"
#include "Platform/KeyboardShortcutSettings.h"
#include "Platform/LoginItemRegistration.h"
#include "Services/AgentSkillInstallationStore.h"
#include "Services/FailureNotificationAuthorizationService.h"
#include "Services/LaunchAtLoginService.h"
#include "Services/UserNotificationService.h"
#include "ViewModels/Settings/AgentSkillSettingsModel.h"
#include "ViewModels/Settings/CommandLineToolSettingsModel.h"
#include "ViewModels/Settings/FailureNotificationSettingsModel.h"
#include "ViewModels/Settings/LaunchAtLoginSettingsModel.h"
#include "Views/Settings/AgentSkillFolderChooser.h"
#include "Views/Settings/SettingsWindowModels.h"

#include <QDir>

AppSettingsModels::AppSettingsModels(const AppEnvironment &environment,
                                     const QUrl &bundledCommandLineTool)
{
    // Read twice below: for the Info values and for the resource path of the bundled skill.
    const MainBundle &bundle = environment.bundle;

    // A build whose Info values name no valid feed has no updater.
    m_updateController = std::make_unique<UpdateController>(
            UpdateConfiguration::fromInfoDictionary(bundle.infoDictionary()),
            UpdateController::standardUpdaterFactory(
                    environment.defaults,
                    bundle.infoValue(QStringLiteral("CFBundleVersion")).toString()),
            UpdateController::standardCheckPresenter(
                    bundle.infoValue(QStringLiteral("CFBundleShortVersionString")).toString()));

    // The bundled tool and its installation path both go in as URLs, the second built from a local
    // file path.
    m_commandLineToolSettings = std::make_unique<CommandLineToolSettingsModel>(
            bundledCommandLineTool,
            QUrl::fromLocalFile(QuillstemSocketPaths::commandLineToolInstallationPath()),
            environment.systemPaths);
    m_commandLineToolSettings->refresh();

    // The folder chooser is wrapped in a lambda, so it is only shown when the model calls it, not
    // while the model is built.
    m_agentSkillSettings = std::make_unique<AgentSkillSettingsModel>(
            AgentSkillInstallation::bundledSkillURL(bundle.resourcePath()),
            std::make_unique<AgentSkillInstallationStore>(
                    QUrl::fromLocalFile(environment.paths.agentSkillInstallationsFile())),
            QUrl::fromLocalFile(QDir::homePath()),
            AgentSkillSettingsModel::defaultInstallAction(),
            AgentSkillSettingsModel::defaultUninstallAction(),
            [] { return AgentSkillFolderChooser::choose(); });
    m_agentSkillSettings->refresh();

    // Opening a URL from the launch-at-login service goes through DesktopOpener.
    m_launchAtLoginSettings = std::make_unique<LaunchAtLoginSettingsModel>(
            LaunchAtLoginService::standard(LoginItemRegistration::standard(),
                                           [](const QUrl &url) { DesktopOpener::open(url); }));

    // Same pattern as the run engine: the environment's service if it has one, otherwise a new
    // UserNotificationService.
    m_notificationService = environment.notificationService
            ? environment.notificationService
            : std::make_shared<UserNotificationService>();
    // Declared after m_notificationService, so it is destroyed first and its raw pointer never
    // outlives the service.
    m_notificationSettings = std::make_unique<FailureNotificationSettingsModel>(
            FailureNotificationAuthorizationService::standard(m_notificationService.get()));

    m_shortcutSettings = std::make_unique<KeyboardShortcutSettings>(environment.defaults);
}

AppSettingsModels::~AppSettingsModels() = default;

void AppSettingsModels::fill(SettingsWindowModels &models) const
{
    // The update pane's model is the controller's own, not a member of this object.
    models.updateSettings = m_updateController->settingsModel();
    models.commandLineToolSettings = m_commandLineToolSettings.get();
    models.agentSkillSettings = m_agentSkillSettings.get();
    models.launchAtLoginSettings = m_launchAtLoginSettings.get();
    models.notificationSettings = m_notificationSettings.get();
    models.shortcuts = m_shortcutSettings.get();
}
