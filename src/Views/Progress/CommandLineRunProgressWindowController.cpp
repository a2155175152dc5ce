#include "CommandLineRunProgressWindowController.h"

#include "Services/QuillstemPreferences.h"
#include "Services/RunLogStore.h"
#include "Views/Progress/CommandLineRunProgressView.h"
#include "Views/Progress/RunProgressPanelWindow.h"

#include <QPointer>

CommandLineRunProgressWindowController::CommandLineRunProgressWindowController(
        RunLogStore *logStore,
        QuillstemPreferences *preferences,
        RunProgressPanelFollower::Environment environment)
{
    // Made later, when the stores may be gone already.
    auto buildWindow = [this,
                        store = QPointer<RunLogStore>(logStore),
                        preferences = QPointer<QuillstemPreferences>(preferences)] {
        m_view = new CommandLineRunProgressView(model(), store.data(), preferences.data());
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
           logStore,
           std::move(environment));
}

CommandLineRunProgressView *CommandLineRunProgressWindowController::view()
{
    window();
    return m_view;
}
