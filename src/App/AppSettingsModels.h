#pragma once

#include <QUrl>

#include <memory>

class AgentSkillSettingsModel;
class CommandLineToolSettingsModel;
class FailureNotificationSettingsModel;
class KeyboardShortcutSettings;
class LaunchAtLoginSettingsModel;
class UpdateController;
class UserNotificationServicing;
struct AppEnvironment;
struct SettingsWindowModels;

// The models of the settings panes that live as long as the application, made in a fixed order
// from its environment and kept. The run history's model is the coordinator's, as it needs the
// run engine's history. Main thread only.
class AppSettingsModels
{
public:
    // The command-line tool inside the application bundle, whether or not it exists.
    AppSettingsModels(const AppEnvironment &environment, const QUrl &bundledCommandLineTool);
    ~AppSettingsModels();

    UpdateController *updateController() const { return m_updateController.get(); }
    // Where the settings window records the global shortcuts the listener grabs.
    KeyboardShortcutSettings *shortcutSettings() const { return m_shortcutSettings.get(); }

    // Fills in the models this object keeps; the rest is the caller's.
    void fill(SettingsWindowModels &models) const;

private:
    std::unique_ptr<UpdateController> m_updateController;
    std::unique_ptr<CommandLineToolSettingsModel> m_commandLineToolSettings;
    std::unique_ptr<AgentSkillSettingsModel> m_agentSkillSettings;
    std::unique_ptr<LaunchAtLoginSettingsModel> m_launchAtLoginSettings;
    std::shared_ptr<UserNotificationServicing> m_notificationService;
    std::unique_ptr<FailureNotificationSettingsModel> m_notificationSettings;
    std::unique_ptr<KeyboardShortcutSettings> m_shortcutSettings;
};
