#include "RunProgressWindowController.h"

#include "Services/RunLogStore.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Progress/RunProgressPanelWindow.h"
#include "Views/Progress/RunProgressView.h"

#include <QPointer>

RunProgressWindowController::RunProgressWindowController(
        RunLogStore *logStore,
        QuillstemPreferences *preferences,
        Actions actions,
        RunProgressPanelFollower::Environment environment)
    : m_model(std::make_unique<RunProgressViewModel>())
{
    // The view's buttons reach the follower, made below; the view lives no longer than this.
    RunProgressActions viewActions;
    viewActions.stop = [stop = std::move(actions.stop)] {
        if (stop)
            stop();
    };
    viewActions.retry = [this] {
        m_follower->retry();
    };
    viewActions.close = [this] {
        m_follower->dismiss();
    };
    viewActions.revealLog = [reveal = std::move(actions.revealLog)] {
        if (reveal)
            reveal();
    };
    viewActions.openDiagnostic = [this](const BuildDiagnostic &diagnostic) {
        m_follower->openDiagnostic(diagnostic);
    };
    m_view = new RunProgressView(m_model.get(), logStore, preferences, std::move(viewActions));
    m_view->setObjectName(QStringLiteral("runProgressView"));
    m_window = std::make_unique<RunProgressPanelWindow>(QStringLiteral("Quillstem Build Progress"),
                                                        RunProgressPanelWindow::Focus::takesFocus,
                                                        m_view);
    m_window->setObjectName(QStringLiteral("runProgressPanel"));

    RunProgressPanelWindow *window = m_window.get();
    environment.diagnostics = [store = QPointer<RunLogStore>(logStore)] {
        return store ? store->diagnostics() : QList<BuildDiagnostic>{};
    };
    m_follower = std::make_unique<RunProgressPanelFollower>(
            RunProgressPanelFollower::Kind::interactive,
            m_model.get(),
            window->surface(),
            std::move(environment));
    QObject::connect(window,
                     &RunProgressPanelWindow::closedByUser,
                     m_follower.get(),
                     &RunProgressPanelFollower::windowClosed);
}

RunProgressWindowController::~RunProgressWindowController()
{
    // The window and its view go before the model they observe.
    m_window.reset();
}

void RunProgressWindowController::present(const RunnerOperationContext &context)
{
    m_follower->present(context);
}

void RunProgressWindowController::update(const QUuid &operationID,
                                         const RunnerActivity &activity,
                                         std::optional<qint32> processIdentifier,
                                         const std::optional<QString> &failureMessage)
{
    m_follower->update(operationID, activity, processIdentifier, failureMessage);
}

void RunProgressWindowController::dismiss()
{
    m_follower->dismiss();
}
