#pragma once

#include "Models/BuildDiagnostic.h"
#include "Models/RunnerConfiguration.h"
#include "Services/RunProgressPresentation.h"

#include <QUuid>

#include <functional>
#include <memory>

class AgentSkillSettingsModel;
class CommandLineToolSettingsModel;
class ConfigurationStore;
class ConfigurationWindowControlling;
class FailureNotificationSettingsModel;
class LaunchAtLoginSettingsModel;
class LogWindowControlling;
class OnboardingWindowControlling;
class QuillstemPreferences;
class RunCoordinator;
class RunHistorySettingsModel;
class RunLogStore;
class RunProgressPresenting;
class SettingsWindowControlling;
class SimulatorManaging;
class UpdateSettingsModel;

// The one place where the application coordinator gets its windows, each asked for once, on
// first use, with everything the window needs. Every object handed in outlives the window;
// every action holds the coordinator weakly. The windows this build does not have yet come back
// as stand-ins that do nothing, so the actions that would open them are inert.
class AppWindowFactory
{
public:
    struct ConfigurationWindowParameters
    {
        ConfigurationStore *store = nullptr;
        RunCoordinator *runCoordinator = nullptr;
        SimulatorManaging *simulatorService = nullptr;
        std::function<void(const RunnerConfiguration &)> runAction;
        std::function<void(const QUuid &operationID)> stopAction;
        std::function<void()> settingsAction;
    };

    struct OnboardingWindowParameters
    {
        ConfigurationStore *store = nullptr;
        std::function<void()> completionAction;
    };

    struct SettingsWindowParameters
    {
        UpdateSettingsModel *updateSettings = nullptr;
        CommandLineToolSettingsModel *commandLineToolSettings = nullptr;
        AgentSkillSettingsModel *agentSkillSettings = nullptr;
        LaunchAtLoginSettingsModel *launchAtLoginSettings = nullptr;
        QuillstemPreferences *preferences = nullptr;
        FailureNotificationSettingsModel *notificationSettings = nullptr;
        RunHistorySettingsModel *runHistorySettings = nullptr;
        std::function<void()> resetProjectTrustAction;
        std::function<void()> replayOnboardingAction;
    };

    struct LogWindowParameters
    {
        RunLogStore *logStore = nullptr;
    };

    struct RunProgressWindowParameters
    {
        RunLogStore *logStore = nullptr;
        QuillstemPreferences *preferences = nullptr;
        std::function<void()> stopAction;
        std::function<void(const RunnerConfiguration &)> retryAction;
        std::function<void()> revealLogAction;
        std::function<void(const BuildDiagnostic &, const RunnerConfiguration &)>
                openDiagnosticAction;
        // "always" once the coordinator is gone.
        std::function<RunProgressPresentation()> presentationPreference;
    };

    struct CommandLineRunProgressWindowParameters
    {
        RunLogStore *logStore = nullptr;
        QuillstemPreferences *preferences = nullptr;
        std::function<RunProgressPresentation()> presentationPreference;
    };

    virtual ~AppWindowFactory();

    virtual std::unique_ptr<ConfigurationWindowControlling> makeConfigurationWindow(
            ConfigurationWindowParameters parameters);
    virtual std::unique_ptr<OnboardingWindowControlling> makeOnboardingWindow(
            OnboardingWindowParameters parameters);
    virtual std::unique_ptr<SettingsWindowControlling> makeSettingsWindow(
            SettingsWindowParameters parameters);
    virtual std::unique_ptr<LogWindowControlling> makeLogWindow(LogWindowParameters parameters);
    // The panel of runs started here, then the panel of runs started through the socket.
    virtual std::unique_ptr<RunProgressPresenting> makeRunProgressWindow(
            RunProgressWindowParameters parameters);
    virtual std::unique_ptr<RunProgressPresenting> makeCommandLineRunProgressWindow(
            CommandLineRunProgressWindowParameters parameters);
};
