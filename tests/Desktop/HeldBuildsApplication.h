#pragma once

#include "App/AppCoordinator.h"
#include "App/ModalAlertPresenter.h"
#include "App/StatusItemController.h"
#include "App/X11KeyboardShortcutListener.h"
#include "AppShell/AppShellFixture.h"
#include "FailingBuildsApplication.h"
#include "Models/KeyboardShortcutKeys.h"
#include "Models/KeyboardShortcutName.h"
#include "OnScreen.h"
#include "Platform/KeyboardShortcutSettings.h"
#include "Services/ConfigurationStore.h"
#include "Services/ProjectTrustStore.h"
#include "Services/RunCoordinator.h"
#include "SystemTray.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "Views/Progress/CommandLineRunProgressWindowController.h"
#include "Views/Progress/RunProgressPanelWindow.h"
#include "Views/Progress/RunProgressWindowController.h"
#include "WindowManager.h"
#include "support/CoroutineTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUuid>
#include <QVariantList>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

namespace QuillstemTest {

// The application with builds held until let fail, the real trust question with its real rule,
// the global shortcut for the run on Ctrl+Shift+K, and its command socket for agents.
struct HeldBuildsApplication
{
    AppShellFixture fixture;
    AppCoordinator *coordinator = nullptr;
    std::shared_ptr<RunProgressWindowController> run;
    std::shared_ptr<ConfigurationWindowController> configurationWindow;
    // Runs inside the question's own loop, once it is up.
    std::function<void(QMessageBox *)> lookAtTheQuestion;
    int questions = 0;
    QList<int> answers;

    // `alsoFill` completes the environment further (the project chooser a row opens).
    explicit HeldBuildsApplication(bool withStatusItem = false,
                                   const std::function<void(AppEnvironment &)> &alsoFill = {})
    {
        fixture.build->holds = true;
        KeyboardShortcutSettings(&fixture.defaults)
                .setShortcut(KeyboardShortcutName::toggleRun(),
                             KeyboardShortcutKeys::shortcut(
                                     Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier));
        coordinator = startWithFailingBuilds(fixture, [&](AppEnvironment &env) {
            env.shortcutListener = X11KeyboardShortcutListener::create(&fixture.defaults);
            env.showsStatusItem = withStatusItem && QSystemTrayIcon::isSystemTrayAvailable();
            env.trustAlertPresenter = [this](const ModalAlert &alert) {
                ++questions;
                QTimer::singleShot(0, [this] {
                    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    if (box && lookAtTheQuestion)
                        lookAtTheQuestion(box);
                    else if (box)
                        box->reject();
                });
                const ModalAlertResponse response = ModalAlertPresenter::present(alert);
                answers.append(response.code);
                return response;
            };
            if (alsoFill)
                alsoFill(env);
        });
        run = std::dynamic_pointer_cast<RunProgressWindowController>(
                coordinator->window(AppWindows::runProgress));
        configurationWindow = std::dynamic_pointer_cast<ConfigurationWindowController>(
                coordinator->window(AppWindows::configuration));
    }

    bool trusted() const { return fixture.defaults.contains(ProjectTrustStore::defaultKey()); }
    void trust()
    {
        fixture.defaults.setValue(
                ProjectTrustStore::defaultKey(),
                QVariantList{ProjectTrustStore::trustedPath(
                        ConfigurationFixtures::configuration("App").container.path)});
    }
    void distrust() { fixture.defaults.remove(ProjectTrustStore::defaultKey()); }

    // A run of the trusted project from the status item fails, its panel up; the project stays
    // trusted, and the next build holds again.
    [[nodiscard]] bool failOnce(WindowManager &windowManager)
    {
        trust();
        coordinator->statusItemController()->handlePress(StatusItemController::Press::primary);
        if (!waitUntil([&] { return fixture.build->gate.isWaiting(); }))
            return false;
        fixture.build->gate.open();
        const bool failed = waitUntil([&] {
            const QWindow *panel = run->window()->windowHandle();
            return run->model()->activity().kind() == RunnerActivity::Kind::failed && panel
                    && panel->isVisible() && panel->isExposed();
        });
        fixture.build->gate = Gate();
        // The user looks at the whole failure: the build log opens on its error a moment after
        // the failure, and the panel grows with it, its buttons moving under the pointer.
        const bool whole = failed && waitUntil([&] { return run->model()->isLogExpanded(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!whole)
            return false;
        // And only once the window manager has carried out the panel's resize and move: until
        // then its buttons lie on the screen elsewhere than Qt has them, and a click aimed from
        // Qt's geometry lands beside them.
        const QWidget *panel = run->window();
        return waitUntil([&] { return isWhereQtHasIt(windowManager, panel); });
    }

    // A run of the trusted project from the status item, held building with its panel up.
    [[nodiscard]] bool startBuilding()
    {
        trust();
        coordinator->statusItemController()->handlePress(StatusItemController::Press::primary);
        return waitUntil([&] {
            const QWindow *panel = run->window()->windowHandle();
            return fixture.build->gate.isWaiting() && panel && panel->isVisible()
                    && panel->isExposed();
        });
    }

    // Whatever way a row ends, a run it started, or an agent's, is let fail before the
    // application goes.
    void letTheRunsEnd()
    {
        fixture.build->gate.open();
        waitUntil([&] { return !coordinator->runCoordinator()->activity().isBusy(); });
    }

    // What is stored: the configurations and the active one.
    QString stored() const
    {
        const ConfigurationStoreSnapshot snapshot = coordinator->configurationStore()->snapshot();
        QStringList lines;
        for (const RunnerConfiguration &configuration : snapshot.configurations)
            lines.append(configuration.id.toString() + u' ' + configuration.name + u' '
                         + configuration.destination.identifier + u' '
                         + configuration.destination.name);
        lines.append(snapshot.activeConfigurationID ? snapshot.activeConfigurationID->toString()
                                                    : QStringLiteral("none active"));
        return lines.join(u'\n');
    }

    // What a key acting in a window of ours could change: a run started or stopped, the
    // project's trust, what is stored, the walkthrough, the run's state.
    struct Effects
    {
        qsizetype builds = 0;
        int stopRequests = 0;
        bool trusted = false;
        QString stored;
        bool onboarded = false;
        RunnerActivity::Kind activity = RunnerActivity::Kind::idle;

        bool operator==(const Effects &) const = default;
        QString describe() const
        {
            return QStringLiteral("builds %1, stops %2, trusted %3, onboarded %4, activity %5, "
                                  "stored:\n%6")
                    .arg(builds)
                    .arg(stopRequests)
                    .arg(trusted)
                    .arg(onboarded)
                    .arg(int(activity))
                    .arg(stored);
        }
    };
    Effects effects() const
    {
        return {fixture.build->builds.size(),
                fixture.build->stopRequests,
                trusted(),
                stored(),
                fixture.preferences.hasCompletedOnboarding(),
                run->model()->activity().kind()};
    }

    // Our windows that show, but the status item's own and `except` (a panel the row looks
    // past).
    QList<QWidget *> windowsUp(const QWidget *except = nullptr) const
    {
        QList<QWidget *> up;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window != except && window->windowType() != Qt::ToolTip
                && window->windowType() != Qt::Popup
                && window->objectName() != u"QSystemTrayIconSys")
                up.append(window);
        }
        return up;
    }

    RunProgressPanelWindow *commandLinePanel()
    {
        const auto panel = std::dynamic_pointer_cast<CommandLineRunProgressWindowController>(
                coordinator->window(AppWindows::commandLineRunProgress));
        return panel ? panel->window() : nullptr;
    }

    QUuid configurationID() const
    {
        const std::optional<RunnerConfiguration> active
                = coordinator->configurationStore()->activeConfiguration();
        return active ? active->id : QUuid();
    }
};

// Where the keyboard is, and which window of ours has it, for a failure's message.
inline QString whereTheKeyboardIs(WindowManager &windowManager)
{
    const QWindow *ours = windowManager.ourWindowWithTheKeyboard();
    return windowManager.describeKeyboard()
            + QStringLiteral("; ours with the keyboard: %1")
                      .arg(ours ? ours->objectName() : QStringLiteral("none"));
}

// The desktop's tray in the top right corner, started before the application, with our icon
// docked once the application shows it.
inline std::unique_ptr<SystemTray> aTrayInTheCorner()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto tray = std::make_unique<SystemTray>(QRect(screen.right() - 120, 0, 120, 24));
    if (!waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
        return nullptr;
    return tray;
}

// The middle of the question's button of that title, on the screen, where the user clicks it:
// once the window manager has put the question where Qt has it; none before, or without one.
inline std::optional<QPoint> centreOfButton(WindowManager &windowManager,
                                            QMessageBox *box,
                                            const QString &title)
{
    if (!waitUntil([&] { return isWhereQtHasIt(windowManager, box); }))
        return std::nullopt;
    for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
        if (button->text() == title && button->isVisible())
            return button->mapToGlobal(button->rect().center());
    }
    return std::nullopt;
}

// The middle of the question's text, where a click answers nothing.
inline QPoint textCentre(QMessageBox *box)
{
    const auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    return text ? text->mapToGlobal(text->rect().center()) : box->geometry().center();
}

} // namespace QuillstemTest
