#pragma once

#include <functional>
#include <memory>

class AppWindowHost;
class ConfigurationStore;
class RunCoordinator;
class RunHistorySettingsModel;
class RunLogStore;
class RunProgressPresentationCoordinator;
class RunStatusRelay;
class StatusItemController;

// Where the run's state is shown beyond the windows' own models: the router between the two
// progress panels, and the RunStatusRelay that passes the run's state on to it, to the status
// item and to the history pane's model. Each is made the first time something needs it and
// kept; the run engine too is reached only then, through the getters. Main thread only.
class AppRunPresentation
{
public:
    struct Sources
    {
        ConfigurationStore *configurationStore = nullptr;
        RunLogStore *logStore = nullptr;
        std::function<RunCoordinator *()> runCoordinator;
    };
    struct Targets
    {
        // The progress panels come from their windows, built no sooner than one is needed.
        AppWindowHost *windows = nullptr;
        // Null while there is no status item.
        std::function<StatusItemController *()> statusItem;
        std::function<RunHistorySettingsModel *()> runHistorySettings;
    };

    // The stores, the windows, the status item and the history pane's model outlive it.
    AppRunPresentation(Sources sources, Targets targets);
    ~AppRunPresentation();

    // The interactive panel first, then the command-line one.
    RunProgressPresentationCoordinator *progressRouter();

    // Delivers the run's current state and then every change; once only.
    void start();

private:
    Sources m_sources;
    Targets m_targets;
    std::unique_ptr<RunProgressPresentationCoordinator> m_progressRouter;
    std::unique_ptr<RunStatusRelay> m_statusRelay;
};
