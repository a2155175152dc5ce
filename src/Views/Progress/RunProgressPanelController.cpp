/*
 * Owns a panel's model and run log, and builds its window lazily through the builder given to
 * attach. It forwards present, update and dismiss to a follower, which shows and hides the window
 * through the surface callbacks. attach must run before any forwarded call and before window(),
 * since they use the follower and the stored builder.
 */
#include "RunProgressPanelController.h"

#include "ViewModels/Progress/RunProgressLog.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Progress/RunProgressPanelWindow.h"

RunProgressPanelController::RunProgressPanelController(RunLogStore *logStore,
                                                       QuillstemPreferences *preferences)
    : m_model(std::make_unique<RunProgressViewModel>())
    , m_log(std::make_unique<RunProgressLog>(logStore, preferences))
{ }

// Resetting here destroys the window before the follower, which the members' reverse declaration
// order would otherwise destroy first.
RunProgressPanelController::~RunProgressPanelController()
{
    // The window and its view go before the model they observe.
    m_window.reset();
}

void RunProgressPanelController::attach(WindowBuilder buildWindow,
                                        RunProgressPanelFollower::Kind kind,
                                        RunProgressPanelFollower::Environment environment)
{
    m_buildWindow = std::move(buildWindow);
    // The follower lives no longer than this controller, nor than its log.
    environment.diagnostics = [log = m_log.get()] {
        return log->diagnostics();
    };
    m_follower = std::make_unique<RunProgressPanelFollower>(
            kind, m_model.get(), surface(), std::move(environment));
}

RunProgressPanelWindow *RunProgressPanelController::window()
{
    // The window is built once. The closedByUser connection is made only then, so every window the
    // follower drives reports a user close to it.
    if (!m_window) {
        m_window = m_buildWindow();
        QObject::connect(m_window.get(),
                         &RunProgressPanelWindow::closedByUser,
                         m_follower.get(),
                         &RunProgressPanelFollower::windowClosed);
    }
    return m_window.get();
}

RunProgressPanelFollower::Surface RunProgressPanelController::surface()
{
    // The follower lives no longer than this controller.
    RunProgressPanelFollower::Surface surface;
    // A window that was never built counts as hidden and is not built here; orderOut likewise
    // leaves it unbuilt. show and askForAttention build it.
    surface.isVisible = [this] {
        return m_window && m_window->isVisible();
    };
    surface.show = [this](bool centred) {
        return window()->showPanel(centred);
    };
    surface.orderOut = [this] {
        if (m_window)
            m_window->hide();
    };
    surface.askForAttention = [this] {
        window()->askForAttention();
    };
    return surface;
}

void RunProgressPanelController::present(const RunnerOperationContext &context)
{
    m_follower->present(context);
}

void RunProgressPanelController::update(const QUuid &operationID,
                                        const RunnerActivity &activity,
                                        std::optional<qint32> processIdentifier,
                                        const std::optional<QString> &failureMessage)
{
    m_follower->update(operationID, activity, processIdentifier, failureMessage);
}

void RunProgressPanelController::dismiss()
{
    m_follower->dismiss();
}
