#include "CommandLineRunProgressWindowController.h"

#include "Services/RunLogStore.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Progress/CommandLineRunProgressView.h"
#include "Views/Progress/RunProgressPanelWindow.h"

#include <QPointer>

CommandLineRunProgressWindowController::CommandLineRunProgressWindowController(
        RunLogStore *logStore,
        QuillstemPreferences *preferences,
        RunProgressPanelFollower::Environment environment)
    : m_model(std::make_unique<RunProgressViewModel>())
    , m_view(new CommandLineRunProgressView(m_model.get(), logStore, preferences))
{
    m_view->setObjectName(QStringLiteral("commandLineRunProgressView"));
    m_window = std::make_unique<RunProgressPanelWindow>(
            QStringLiteral("Quillstem Command-Line Progress"),
            RunProgressPanelWindow::Focus::neverTakesFocus,
            m_view);
    m_window->setObjectName(QStringLiteral("commandLineRunProgressPanel"));

    RunProgressPanelWindow *window = m_window.get();
    // Nothing here retries, opens a diagnostic or brings the application forward.
    environment.activateApplication = nullptr;
    environment.retry = nullptr;
    environment.openDiagnostic = nullptr;
    environment.diagnostics = [store = QPointer<RunLogStore>(logStore)] {
        return store ? store->diagnostics() : QList<BuildDiagnostic>{};
    };
    m_follower = std::make_unique<RunProgressPanelFollower>(
            RunProgressPanelFollower::Kind::commandLine,
            m_model.get(),
            window->surface(),
            std::move(environment));
    QObject::connect(window,
                     &RunProgressPanelWindow::closedByUser,
                     m_follower.get(),
                     &RunProgressPanelFollower::windowClosed);
}

CommandLineRunProgressWindowController::~CommandLineRunProgressWindowController()
{
    // The window and its view go before the model they observe.
    m_window.reset();
}

void CommandLineRunProgressWindowController::present(const RunnerOperationContext &context)
{
    m_follower->present(context);
}

void CommandLineRunProgressWindowController::update(const QUuid &operationID,
                                                    const RunnerActivity &activity,
                                                    std::optional<qint32> processIdentifier,
                                                    const std::optional<QString> &failureMessage)
{
    m_follower->update(operationID, activity, processIdentifier, failureMessage);
}

void CommandLineRunProgressWindowController::dismiss()
{
    m_follower->dismiss();
}
