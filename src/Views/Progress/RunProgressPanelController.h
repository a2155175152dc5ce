#pragma once

#include "ViewModels/Progress/RunProgressPanelFollower.h"
#include "Views/Progress/RunProgressPresenting.h"

#include <functional>
#include <memory>

class QuillstemPreferences;
class RunLogStore;
class RunProgressLog;
class RunProgressPanelWindow;
class RunProgressViewModel;

// What both progress panels share: the model their view shows, the run log it reads, the panel
// window, and the follower that decides when the panel shows and hides. The router's calls go
// straight to the follower; each panel adds only its view and window.
//
// Both panels exist from the application's start, but most sessions never show one: the window
// and its view are made the first time the panel shows (or window() is asked for), so an idle
// application carries no widget tree for them.
class RunProgressPanelController : public RunProgressPresenting
{
public:
    ~RunProgressPanelController() override;

    void present(const RunnerOperationContext &context) override;
    void update(const QUuid &operationID,
                const RunnerActivity &activity,
                std::optional<qint32> processIdentifier,
                const std::optional<QString> &failureMessage) override;
    void dismiss() override;

    // Makes the window and its view if they were not made yet.
    RunProgressPanelWindow *window();
    RunProgressPanelFollower *follower() const { return m_follower.get(); }
    RunProgressViewModel *model() const { return m_model.get(); }
    RunProgressLog *log() const { return m_log.get(); }

protected:
    // The log store and the preferences may be null or go first.
    RunProgressPanelController(RunLogStore *logStore, QuillstemPreferences *preferences);

    using WindowBuilder = std::function<std::unique_ptr<RunProgressPanelWindow>()>;

    // Lets a follower of that kind drive the panel `buildWindow` makes when it is first needed;
    // the environment's diagnostics are read from the run log.
    void attach(WindowBuilder buildWindow,
                RunProgressPanelFollower::Kind kind,
                RunProgressPanelFollower::Environment environment);

private:
    RunProgressPanelFollower::Surface surface();

    WindowBuilder m_buildWindow;
    std::unique_ptr<RunProgressViewModel> m_model;
    std::unique_ptr<RunProgressLog> m_log;
    std::unique_ptr<RunProgressPanelWindow> m_window;
    std::unique_ptr<RunProgressPanelFollower> m_follower;
};
