/*
 * Builds the running application's environment: each desktop effect is a small closure over Qt or
 * the desktop helpers, and the status item is offered only when a system tray exists. Fields not
 * set here keep the struct's defaults, so the run engine's services and the progress panels' wait
 * stay empty.
 */
#include "AppEnvironment.h"

#include "App/DesktopOpener.h"
#include "App/InertKeyboardShortcutListener.h"
#include "App/ModalAlertPresenter.h"
#include "App/X11KeyboardShortcutListener.h"
#include "Platform/LinuxWorkspace.h"
#include "Views/Configuration/ConfigurationOpenPanel.h"

#include <QApplication>
#include <QProcess>
#include <QSystemTrayIcon>

AppEnvironment AppEnvironment::standard(UserDefaults *defaults)
{
    AppEnvironment environment;
    environment.defaults = defaults;
    environment.showsStatusItem = QSystemTrayIcon::isSystemTrayAvailable();
    environment.trustAlertPresenter = [](const ModalAlert &alert) {
        return ModalAlertPresenter::present(alert);
    };
    // Only an X server lets an application grab keys for the whole desktop; elsewhere (Wayland,
    // offscreen) the shortcuts stay recorded and do nothing.
    if (auto listener = X11KeyboardShortcutListener::create(defaults))
        environment.shortcutListener = std::move(listener);
    else
        environment.shortcutListener = std::make_shared<InertKeyboardShortcutListener>();
    environment.workspace = std::make_shared<LinuxWorkspace>();
    environment.beep = [] {
        QApplication::beep();
    };
    // Windows bring themselves forward when shown; there is no application-wide activation here.
    environment.activateApplication = [] {
    };
    environment.revealInFileManager = [](const QString &path) {
        DesktopOpener::reveal(path);
    };
    // All three standard streams go to the null device, so the detached program neither reads nor
    // writes this process's terminal; the result says only whether it could be started, not how it
    // ends, and the QProcess may go out of scope right after.
    environment.launchDetached = [](const QString &program,
                                    const QStringList &arguments,
                                    const QProcessEnvironment &processEnvironment) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessEnvironment(processEnvironment);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        return process.startDetached();
    };
    environment.openPanel = &runConfigurationOpenPanel;
    return environment;
}
