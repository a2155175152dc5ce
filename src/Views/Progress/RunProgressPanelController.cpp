#include "RunProgressPanelController.h"

#include "Services/RunLogStore.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Progress/RunProgressPanelWindow.h"

#include <QPointer>

RunProgressPanelController::RunProgressPanelController()
    : m_model(std::make_unique<RunProgressViewModel>())
{ }

RunProgressPanelController::~RunProgressPanelController()
{
    // The window and its view go before the model they observe.
    m_window.reset();
}

void RunProgressPanelController::attach(std::unique_ptr<RunProgressPanelWindow> window,
                                        RunProgressPanelFollower::Kind kind,
                                        RunLogStore *logStore,
                                        RunProgressPanelFollower::Environment environment)
{
    m_window = std::move(window);
    environment.diagnostics = [store = QPointer<RunLogStore>(logStore)] {
        return store ? store->diagnostics() : QList<BuildDiagnostic>{};
    };
    m_follower = std::make_unique<RunProgressPanelFollower>(
            kind, m_model.get(), m_window->surface(), std::move(environment));
    QObject::connect(m_window.get(),
                     &RunProgressPanelWindow::closedByUser,
                     m_follower.get(),
                     &RunProgressPanelFollower::windowClosed);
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
