#pragma once

#include "Models/ActionOrigin.h"

class QUuid;
struct BuildDiagnostic;
struct RunnerConfiguration;

// What a window may ask of the application as a whole. The application coordinator implements
// it once; windows and view models reach it through WeakAppActions, so that an action arriving
// after the application is gone does nothing. Main thread only.
class AppActions
{
public:
    virtual ~AppActions() = default;

    // Stops a busy run; otherwise runs the active configuration, or opens the window where one
    // can be chosen (onboarding until it was completed). The trust question it may ask comes as
    // from where the user asked.
    virtual void toggleRun(ActionOrigin origin) = 0;
    // Asks for the project's trust and starts the run on the next turn of the event loop;
    // ignored while a run is busy or another start is pending. Asked for in a window of ours.
    virtual void startInteractiveRun(const RunnerConfiguration &configuration) = 0;
    // The user's Stop for the current run.
    virtual void stopRun() = 0;
    // The user's Stop, only while that operation is still the current one.
    virtual void stopOperation(const QUuid &operationID) = 0;
    virtual void forceStopRun() = 0;
    virtual void selectConfiguration(const QUuid &configurationID) = 0;

    // Onboarding instead while it has not been completed and nothing is configured.
    virtual void showConfigurationWindow() = 0;
    virtual void showSettingsWindow() = 0;
    virtual void showLogWindow() = 0;
    virtual void replayOnboarding() = 0;
    // Records onboarding as done and opens the configuration window.
    virtual void completeOnboarding() = 0;

    // Writes the run log out and shows it in the file browser.
    virtual void revealLog() = 0;
    // Opens the active configuration's project in its Xcode; a failure only beeps.
    virtual void openInXcode() = 0;
    // Opens the diagnostic's file at its line in the configuration's Xcode; beeps when it cannot.
    virtual void openDiagnostic(const BuildDiagnostic &diagnostic,
                                const RunnerConfiguration &configuration)
            = 0;
    // Forgets every project the user has trusted.
    virtual void resetProjectTrust() = 0;
};
