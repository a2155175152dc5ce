#pragma once

#include "App/AppWindowTable.h"
#include "Platform/AppPaths.h"
#include "Platform/MainBundle.h"
#include "Platform/SystemPaths.h"
#include "Services/ProjectSelectionService.h"
#include "Services/ProjectTrustStore.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class BuildServicing;
class ExecutionDriverRegistry;
class KeyboardShortcutListening;
class UserDefaults;
class UserNotificationServicing;
class Workspace;

// What the application coordinator takes from the process and the desktop. standard() is the
// running application's; tests replace what they need (folders, windows of the table, the trust
// alert, the run engine's services, the desktop's effects) and keep the rest.
struct AppEnvironment
{
    using DetachedLauncher = std::function<bool(const QString &program,
                                                const QStringList &arguments,
                                                const QProcessEnvironment &environment)>;

    AppPaths paths = AppPaths::standard();
    SystemPaths systemPaths = SystemPaths::fromEnvironment();
    MainBundle bundle = MainBundle::current();
    // The environment the socket path is read from and a diagnostic's editor is started with.
    QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    // The one user-defaults object of the process; must outlive the coordinator.
    UserDefaults *defaults = nullptr;
    // The desktop has a system tray to show the status item in.
    bool showsStatusItem = false;

    AppWindowTable windows = AppWindowTable::standard();
    ProjectTrustStore::ModalPresenter trustAlertPresenter;
    std::shared_ptr<KeyboardShortcutListening> shortcutListener;
    // Opens applications for "Open in Xcode" and for runs on this Mac.
    std::shared_ptr<Workspace> workspace;

    // The run engine's services; absent ones are made as the application makes them.
    std::shared_ptr<BuildServicing> buildService;
    std::shared_ptr<ExecutionDriverRegistry> driverRegistry;
    std::shared_ptr<UserNotificationServicing> notificationService;

    // The desktop's effects.
    std::function<void()> beep;
    std::function<void()> activateApplication;
    std::function<void(const QString &path)> revealInFileManager;
    DetachedLauncher launchDetached;
    // The open panels of the configuration window (a project, an Xcode application); without
    // one every panel answers as if cancelled.
    ProjectSelectionService::OpenPanel openPanel;
    // The progress panels' wait before hiding themselves; a real one when empty.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> progressPanelSleep;

    // Everything the running application uses, over these user defaults.
    static AppEnvironment standard(UserDefaults *defaults);
};
