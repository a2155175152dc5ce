#pragma once

#include "ViewModels/Progress/RunProgressPanelFollower.h"
#include "Views/Progress/RunProgressPanelController.h"

#include <functional>
#include <memory>

class QuillstemPreferences;
class RunLogStore;
class RunProgressPanelWindow;
class RunProgressView;
class RunProgressViewModel;

// The floating panel that follows runs started here: shown when a run begins or fails (by the
// presentation preference), hidden 1.5 s after the application is running while the build log is
// collapsed, and brought forward with the application on a failure. Its buttons stop the run,
// retry the remembered configuration, reveal the log and open a diagnostic. Made once and kept
// for the life of the process.
class RunProgressWindowController final : public RunProgressPanelController
{
public:
    struct Actions
    {
        std::function<void()> stop;
        std::function<void()> revealLog;
    };

    // The environment's diagnostics are read from the log store.
    RunProgressWindowController(RunLogStore *logStore,
                                QuillstemPreferences *preferences,
                                Actions actions,
                                RunProgressPanelFollower::Environment environment);
    // The window is "runProgressPanel", its content "runProgressView".
    // Makes the window and its view if they were not made yet.
    RunProgressView *view();

private:
    RunProgressView *m_view = nullptr;
};
