#pragma once

#include "ViewModels/Progress/RunProgressPanelFollower.h"
#include "Views/Progress/RunProgressPanelController.h"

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
class CommandLineRunProgressWindowController final : public RunProgressPanelController
{
public:
    // The environment's presentation preference and sleep are used; the diagnostics are read
    // from the log store.
    CommandLineRunProgressWindowController(RunLogStore *logStore,
                                           QuillstemPreferences *preferences,
                                           RunProgressPanelFollower::Environment environment);
    // The window is "commandLineRunProgressPanel", its content "commandLineRunProgressView".
    // Makes the window and its view if they were not made yet.
    CommandLineRunProgressView *view();

private:
    CommandLineRunProgressView *m_view = nullptr;
};
