#pragma once

#include "App/AppWindows.h"
#include "AppShellFixture.h"
#include "Platform/LinuxWorkspace.h"
#include "Services/RunCoordinator.h"
#include "SocketRoundTrip.h"
#include "support/StandinRoot.h"

#include <QWidget>

#include <memory>

// The application as a user meets it, in this process: the real windows and the real run engine
// over the stand-in toolchain's system root, offscreen, opening its applications as the
// application does. The rest of the desktop stays recorded (trust question, notifications); the
// open panel answers the root's sample project folder.
// relaunch() quits it and starts it again over the same settings file and application folder.
struct StandinApplication : AppShellFixture
{
    StandinRoot root;
    QList<ProjectSelectionService::PanelOptions> panels;
    // The settings of the running copy: the fixture's own first, then each relaunch's.
    std::unique_ptr<UserDefaults> relaunchedDefaults;
    std::unique_ptr<QuillstemPreferences> relaunchedPreferences;

    StandinApplication() { preferences.markOnboardingCompleted(); }
    ~StandinApplication()
    {
        // The running copy reads the settings of a relaunch: it goes first.
        coordinator.reset();
    }

    QString sampleFolder() const { return root.pathOf(QStringLiteral("/Projects/SampleApp")); }

    AppCoordinator *launch()
    {
        UserDefaults *settings = relaunchedDefaults ? relaunchedDefaults.get() : &defaults;
        QuillstemPreferences *running
                = relaunchedPreferences ? relaunchedPreferences.get() : &preferences;
        AppEnvironment environment = AppShellFixture::environment();
        environment.defaults = settings;
        environment.systemPaths = root.systemPaths();
        environment.windows = AppWindowTable::standard();
        environment.buildService = nullptr;
        environment.driverRegistry = nullptr;
        environment.workspace = std::make_shared<LinuxWorkspace>();
        environment.openPanel = [this](const ProjectSelectionService::PanelOptions &options) {
            panels.append(options);
            return std::optional<QUrl>(QUrl::fromLocalFile(sampleFolder()));
        };
        coordinator = std::make_unique<AppCoordinator>(
                running, presence.controller(), std::move(environment));
        AppShellFixture::start(coordinator.get(), true);
        return coordinator.get();
    }

    // Quits the running copy, its run stopped first, and starts a new one that reads the same
    // settings file afresh.
    AppCoordinator *relaunch()
    {
        stopRun();
        coordinator->stop();
        coordinator.reset();
        relaunchedPreferences.reset();
        relaunchedDefaults = std::make_unique<UserDefaults>(defaults.filePath());
        relaunchedPreferences = std::make_unique<QuillstemPreferences>(relaunchedDefaults.get());
        return launch();
    }

    // Ends the current run, if any, and waits until nothing is busy.
    bool stopRun()
    {
        RunCoordinator *run = coordinator->runCoordinator();
        if (run->activity().isBusy())
            run->forceStop();
        return QuillstemTest::waitUntil([&] { return !run->activity().isBusy(); },
                                        std::chrono::seconds(15));
    }

    // The window of the key as the application built it, as its controller's class.
    template<typename Controller, typename Window>
    std::shared_ptr<Controller> windowOf(AppWindowKey<Window> key)
    {
        return std::dynamic_pointer_cast<Controller>(coordinator->window(key));
    }

    std::optional<QuillstemCommandResponse> request(const QuillstemCommandRequest &request) const
    {
        return SocketRoundTrip::request(socketPath(), request);
    }
};
