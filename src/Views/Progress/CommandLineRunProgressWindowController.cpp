/*
 * Sets up the panel controller for command-line runs: a panel window that never takes focus, made
 * only when first needed, around a CommandLineRunProgressView. The environment's activate, retry
 * and open-diagnostic hooks are cleared before it is attached. view() forces the window to exist
 * so that m_view is set before it is returned.
 */
#include "CommandLineRunProgressWindowController.h"

#include "Views/Progress/CommandLineRunProgressView.h"
#include "Views/Progress/RunProgressPanelWindow.h"

CommandLineRunProgressWindowController::CommandLineRunProgressWindowController(
        RunLogStore *logStore,
        QuillstemPreferences *preferences,
        RunProgressPanelFollower::Environment environment)
    : RunProgressPanelController(logStore, preferences)
{
    // Made later, when the stores may be gone already: the log then reads empty.
    auto buildWindow = [this] {
        // m_view is assigned only here, so it stays null until this builder runs.
        m_view = new CommandLineRunProgressView(model(), log());
        m_view->setObjectName(QStringLiteral("commandLineRunProgressView"));
        auto window = std::make_unique<RunProgressPanelWindow>(
                QStringLiteral("Quillstem Command-Line Progress"),
                RunProgressPanelWindow::Focus::neverTakesFocus,
                m_view);
        window->setObjectName(QStringLiteral("commandLineRunProgressPanel"));
        return window;
    };
    // Nothing here retries, opens a diagnostic or brings the application forward.
    environment.activateApplication = nullptr;
    environment.retry = nullptr;
    environment.openDiagnostic = nullptr;
    attach(std::move(buildWindow),
           RunProgressPanelFollower::Kind::commandLine,
           std::move(environment));
}

CommandLineRunProgressView *CommandLineRunProgressWindowController::view()
{
    // Called for its side effect: on first use it runs buildWindow, which sets m_view.
    window();
    return m_view;
}
