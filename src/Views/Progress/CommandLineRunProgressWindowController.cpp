#include "CommandLineRunProgressWindowController.h"

#include "Views/Progress/CommandLineRunProgressView.h"
#include "Views/Progress/RunProgressPanelWindow.h"

CommandLineRunProgressWindowController::CommandLineRunProgressWindowController(
        RunLogStore *logStore,
        QuillstemPreferences *preferences,
        RunProgressPanelFollower::Environment environment)
    : m_view(new CommandLineRunProgressView(model(), logStore, preferences))
{
    m_view->setObjectName(QStringLiteral("commandLineRunProgressView"));
    auto window = std::make_unique<RunProgressPanelWindow>(
            QStringLiteral("Quillstem Command-Line Progress"),
            RunProgressPanelWindow::Focus::neverTakesFocus,
            m_view);
    window->setObjectName(QStringLiteral("commandLineRunProgressPanel"));
    // Nothing here retries, opens a diagnostic or brings the application forward.
    environment.activateApplication = nullptr;
    environment.retry = nullptr;
    environment.openDiagnostic = nullptr;
    attach(std::move(window),
           RunProgressPanelFollower::Kind::commandLine,
           logStore,
           std::move(environment));
}
