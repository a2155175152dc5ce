#pragma once

#include "Views/Settings/SettingsChoice.h"
#include "Views/Settings/SettingsConfirmation.h"

#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class AgentSkillSettingsModel;
class CommandLineToolSettingsModel;
class FailureNotificationSettingsModel;
class KeyboardShortcutSettings;
class LaunchAtLoginSettingsModel;
class QuillstemPreferences;
class RunHistorySettingsModel;
class UpdateSettingsModel;

// What the settings window hands its panes. The models belong to the application and outlive
// the window; the two actions do nothing once the application is gone.
struct SettingsWindowModels
{
    UpdateSettingsModel *updateSettings = nullptr;
    CommandLineToolSettingsModel *commandLineToolSettings = nullptr;
    AgentSkillSettingsModel *agentSkillSettings = nullptr;
    LaunchAtLoginSettingsModel *launchAtLoginSettings = nullptr;
    QuillstemPreferences *preferences = nullptr;
    FailureNotificationSettingsModel *notificationSettings = nullptr;
    RunHistorySettingsModel *runHistorySettings = nullptr;
    KeyboardShortcutSettings *shortcuts = nullptr;
    std::function<void()> resetProjectTrustAction;
    std::function<void()> replayOnboardingAction;
    // The bundle's Info values, for the About pane and the support e-mail.
    QVariantMap infoDictionary;
    SettingsConfirmation::Ask confirm = SettingsConfirmation::askWithMessageBox;
    SettingsChoice::Ask choose = SettingsChoice::askWithMessageBox;
    // Every fixed wait of a pane (the copy button's feedback), so tests decide when time
    // passes; empty means the event loop's timers.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep;
};
