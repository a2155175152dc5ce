#pragma once

#include "ViewModels/Progress/RunProgressPanelFollower.h"
#include "Views/Progress/RunProgressPresenting.h"

#include <memory>

class CommandLineRunProgressView;
class QuillstemPreferences;
class RunLogStore;
class RunProgressPanelWindow;
class RunProgressViewModel;

// The small floating panel that follows runs started through the socket. It never takes the
// focus nor activates the application, so the terminal or agent that started the run keeps the
// keyboard; it hides 1.5 s after the application is running and goes away 1.5 s after a failure.
// No buttons: the command's client learns the outcome through the protocol. Made once and kept for
// the life of the process.
class CommandLineRunProgressWindowController final : public RunProgressPresenting
{
public:
    // The environment's presentation preference and sleep are used; the diagnostics are read
    // from the log store.
    CommandLineRunProgressWindowController(RunLogStore *logStore,
                                           QuillstemPreferences *preferences,
                                           RunProgressPanelFollower::Environment environment);
    ~CommandLineRunProgressWindowController() override;

    void present(const RunnerOperationContext &context) override;
    void update(const QUuid &operationID,
                const RunnerActivity &activity,
                std::optional<qint32> processIdentifier,
                const std::optional<QString> &failureMessage) override;
    void dismiss() override;

    // The window is "commandLineRunProgressPanel", its content "commandLineRunProgressView".
    RunProgressPanelWindow *window() const { return m_window.get(); }
    CommandLineRunProgressView *view() const { return m_view; }
    RunProgressPanelFollower *follower() const { return m_follower.get(); }
    RunProgressViewModel *model() const { return m_model.get(); }

private:
    std::unique_ptr<RunProgressViewModel> m_model;
    std::unique_ptr<RunProgressPanelWindow> m_window;
    CommandLineRunProgressView *m_view = nullptr;
    std::unique_ptr<RunProgressPanelFollower> m_follower;
};
