/*
 * Builds the interactive panel. The host's stop and reveal actions are wrapped with null checks,
 * and retry, close and diagnostics go to the follower. attach gets a builder that makes the view
 * and a focus-taking window when first needed.
 */
#include "RunProgressWindowController.h"

#include "Views/Progress/RunProgressPanelWindow.h"
#include "Views/Progress/RunProgressView.h"

RunProgressWindowController::RunProgressWindowController(
        RunLogStore *logStore,
        QuillstemPreferences *preferences,
        Actions actions,
        RunProgressPanelFollower::Environment environment)
    : RunProgressPanelController(logStore, preferences)
{
    // The view's buttons reach the follower, made below; the view lives no longer than this.
    RunProgressActions viewActions;
    viewActions.stop = [stop = std::move(actions.stop)] {
        if (stop)
            stop();
    };
    // follower() is read at click time, when the attach call below has already set it.
    viewActions.retry = [this] {
        follower()->retry();
    };
    viewActions.close = [this] {
        follower()->dismiss();
    };
    viewActions.revealLog = [reveal = std::move(actions.revealLog)] {
        if (reveal)
            reveal();
    };
    viewActions.openDiagnostic = [this](const BuildDiagnostic &diagnostic) {
        follower()->openDiagnostic(diagnostic);
    };
    // Made later, when the stores may be gone already: the log then reads empty.
    auto buildWindow = [this, viewActions = std::move(viewActions)] {
        // m_view is set only here, so it stays null until the window is built.
        m_view = new RunProgressView(model(), log(), viewActions);
        m_view->setObjectName(QStringLiteral("runProgressView"));
        auto window = std::make_unique<RunProgressPanelWindow>(
                QStringLiteral("Quillstem Build Progress"),
                RunProgressPanelWindow::Focus::takesFocus,
                m_view);
        window->setObjectName(QStringLiteral("runProgressPanel"));
        return window;
    };
    attach(std::move(buildWindow),
           RunProgressPanelFollower::Kind::interactive,
           std::move(environment));
}

RunProgressView *RunProgressWindowController::view()
{
    // Called for its side effect: it builds the window, and with it m_view, if that has not
    // happened yet.
    window();
    return m_view;
}
