#pragma once

#include "Platform/SystemPaths.h"
#include "Services/ProjectSelectionService.h"
#include "Services/RunProgressPresentation.h"
#include "ViewModels/WeakAppActions.h"
#include "Views/Settings/SettingsWindowModels.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class AppWindowHost;
class QMenuBar;
class ConfigurationStore;
class QuillstemPreferences;
class RunCoordinator;
class RunLogStore;
class RunnerOperationStore;
class SimulatorDestinationLifecycleCoordinating;
class SimulatorManaging;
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
    // Which simulators are in use, reserved or deleted: the run coordinator's reservations.
    SimulatorDestinationLifecycleCoordinating *simulatorReservations = nullptr;
    QuillstemPreferences *preferences = nullptr;
    // Where windows keep their place and size; none keeps nothing.
    UserDefaults *defaults = nullptr;
    // The system root the toolchain is looked up under.
    SystemPaths systemPaths = SystemPaths::fromEnvironment();

    // What the settings window hands its panes: their models, the Info values and the two
    // actions of the application they offer.
    SettingsWindowModels settings;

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
    // The application's main menu, for the window that shows it on a desktop without a global
    // menu bar; null before the menu is installed. It stays the application's.
    std::function<QMenuBar *()> mainMenuBar;
    // The other windows of the table, for a window that opens one over itself (a sheet); they
    // outlive every window. None: nothing opens.
    AppWindowHost *windows = nullptr;
};
