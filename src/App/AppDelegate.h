#pragma once

#include "App/AppEnvironment.h"
#include "App/RunnerMenuController.h"
#include "Platform/ApplicationPresenceController.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>

#include <memory>
#include <optional>

class AppCoordinator;
class QuillstemPreferences;

// Turns the application's life events into calls on the one application coordinator: made and
// started when launching has finished, stopped when the application terminates. Main thread only.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // The coordinator will be made over these; the preferences outlive the delegate.
    AppDelegate(QuillstemPreferences *preferences,
                ApplicationPresenceController applicationPresenceController,
                AppEnvironment environment,
                QObject *parent = nullptr);
    ~AppDelegate() override;

    // Before the event loop: the Dock presence the preferences ask for. A refused change falls
    // back to accessory silently; the preference is left for the coordinator to correct.
    static void applyLaunchPresence(const QuillstemPreferences &preferences,
                                    const ApplicationPresenceController &presence);

    // Under a test host ("XCTestConfigurationFilePath" set) nothing starts. Otherwise starts the
    // crash reporting, makes and starts the coordinator; onboarding is offered unless an argument
    // is exactly "--quillstem-cli-launch".
    void applicationDidFinishLaunching(const QProcessEnvironment &environment,
                                       const QStringList &arguments);
    // Stops the coordinator when there is one.
    void applicationWillTerminate();
    // Always false; with no window visible it first opens the configuration (or onboarding) window.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // The Dock menu, once the coordinator has its status item controller.
    std::optional<RunnerMenuController::BuiltMenu> applicationDockMenu() const;

    AppCoordinator *coordinator() const { return m_coordinator.get(); }
    QuillstemPreferences *preferences() const { return m_preferences; }

private:
    QuillstemPreferences *m_preferences = nullptr;
    ApplicationPresenceController m_applicationPresenceController;
    AppEnvironment m_environment;
    std::unique_ptr<AppCoordinator> m_coordinator;
};
