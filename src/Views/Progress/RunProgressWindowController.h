#pragma once

#include "ViewModels/Progress/RunProgressPanelFollower.h"
#include "Views/Progress/RunProgressPresenting.h"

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
class RunProgressWindowController final : public RunProgressPresenting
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
    ~RunProgressWindowController() override;

    void present(const RunnerOperationContext &context) override;
    void update(const QUuid &operationID,
                const RunnerActivity &activity,
                std::optional<qint32> processIdentifier,
                const std::optional<QString> &failureMessage) override;
    void dismiss() override;

    // The window is "runProgressPanel", its content "runProgressView".
    RunProgressPanelWindow *window() const { return m_window.get(); }
    RunProgressView *view() const { return m_view; }
    RunProgressPanelFollower *follower() const { return m_follower.get(); }
    RunProgressViewModel *model() const { return m_model.get(); }

private:
    std::unique_ptr<RunProgressViewModel> m_model;
    std::unique_ptr<RunProgressPanelWindow> m_window;
    RunProgressView *m_view = nullptr;
    std::unique_ptr<RunProgressPanelFollower> m_follower;
};
