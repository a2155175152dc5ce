#pragma once

#include "Platform/SystemPaths.h"
#include "Services/ProjectSelectionService.h"
#include "Services/RunProgressPresentation.h"
#include "ViewModels/WeakAppActions.h"

#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class AgentSkillSettingsModel;
class CommandLineToolSettingsModel;
class ConfigurationStore;
class FailureNotificationSettingsModel;
class KeyboardShortcutSettings;
class LaunchAtLoginSettingsModel;
class QuillstemPreferences;
class RunCoordinator;
class RunHistorySettingsModel;
class RunLogStore;
class RunnerOperationStore;
class SimulatorManaging;
class UpdateSettingsModel;
class UserDefaults;

// Everything a window may read, handed to every window builder. The stores, services and
// models outlive every window; a window observes the ones it shows and asks the application for
// anything else through the actions, which it holds weakly.
struct WindowContext
{
    ConfigurationStore *configurationStore = nullptr;
    RunLogStore *logStore = nullptr;
    RunnerOperationStore *operationStore = nullptr;
    RunCoordinator *runCoordinator = nullptr;
    SimulatorManaging *simulatorService = nullptr;
    QuillstemPreferences *preferences = nullptr;
    // Where windows keep their place and size; none keeps nothing.
    UserDefaults *defaults = nullptr;
    // The system root the toolchain is looked up under.
    SystemPaths systemPaths = SystemPaths::fromEnvironment();

    // The settings window's models.
    UpdateSettingsModel *updateSettings = nullptr;
    CommandLineToolSettingsModel *commandLineToolSettings = nullptr;
    AgentSkillSettingsModel *agentSkillSettings = nullptr;
    LaunchAtLoginSettingsModel *launchAtLoginSettings = nullptr;
    FailureNotificationSettingsModel *notificationSettings = nullptr;
    RunHistorySettingsModel *runHistorySettings = nullptr;
    // Where the settings window records the global shortcuts the listener grabs.
    KeyboardShortcutSettings *shortcutSettings = nullptr;
    // The bundle's Info values (the About pane and the support e-mail).
    QVariantMap infoDictionary;

    // The preference "runProgressPresentation", read at each decision; "always" once the
    // application is gone.
    std::function<RunProgressPresentation()> presentationPreference;

    // The desktop's effects, for the progress panels.
    std::function<void()> activateApplication;
    std::function<void()> beep;
    // The progress panels' wait before hiding themselves; a real one when empty.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> progressPanelSleep;
    // The desktop's open panel, for the configuration window's project and Xcode choices.
    ProjectSelectionService::OpenPanel openPanel;

    WeakAppActions actions;
};
