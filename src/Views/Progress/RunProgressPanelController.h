#pragma once

#include "ViewModels/Progress/RunProgressPanelFollower.h"
#include "Views/Progress/RunProgressPresenting.h"

#include <memory>

class RunLogStore;
class RunProgressPanelWindow;
class RunProgressViewModel;

// What both progress panels share: the model their view shows, the panel window, and the
// follower that decides when the panel shows and hides. The router's calls go straight to the
// follower; each panel adds only its view and window.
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

    RunProgressPanelWindow *window() const { return m_window.get(); }
    RunProgressPanelFollower *follower() const { return m_follower.get(); }
    RunProgressViewModel *model() const { return m_model.get(); }

protected:
    RunProgressPanelController();

    // Takes the panel holding the view and lets a follower of that kind drive it; the
    // environment's diagnostics are read from the log store.
    void attach(std::unique_ptr<RunProgressPanelWindow> window,
                RunProgressPanelFollower::Kind kind,
                RunLogStore *logStore,
                RunProgressPanelFollower::Environment environment);

private:
    std::unique_ptr<RunProgressViewModel> m_model;
    std::unique_ptr<RunProgressPanelWindow> m_window;
    std::unique_ptr<RunProgressPanelFollower> m_follower;
};
