#include "App/AppCoordinator.h"
#include "App/ModalAlertPresenter.h"
#include "App/StatusItemController.h"
#include "AppShell/AppShellFixture.h"
#include "FailingBuildsApplication.h"
#include "GlobalShortcuts/KeyboardClient.h"
#include "OnScreen.h"
#include "ProgressViews/ProgressViewFixture.h"
#include "Services/ConfigurationStore.h"
#include "Services/ConfigurationStoreSnapshot.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Configuration/ConfigurationView.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "Views/Progress/RunProgressPanelWindow.h"
#include "Views/Progress/RunProgressWindowController.h"
#include "WidgetKit/KeyboardRouter.h"
#include "WindowManager.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <memory>

// The run's panel among other windows as a real window manager (openbox) keeps them: above the
// others after every re-run and where the user left it, never taking the keys the user types
// into another of our windows, and below every modal window of ours that is up, nested ones
// included. What counts is what the X server holds once the window manager has handled every
// request: the panel's state, whether it is mapped, where it lies, the stacking order and the
// window with the keyboard.
class TestPanelUnderWindowManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aRerunKeepsThePanelAboveWhereItWas_data();
    void aRerunKeepsThePanelAboveWhereItWas();
    void aPanelHiddenAndShownAgainAtOnceKeepsItsLayer();
    void aFailureLeavesTheKeysWithTheNameBeingTyped();
    void aPanelStaysBelowEveryModalWindowUp_data();
    void aPanelStaysBelowEveryModalWindowUp();
    void aTrustQuestionCancelledGivesTheKeyboardBackToThePanel();

private:
    std::unique_ptr<QuillstemTest::WindowManager> m_windowManager;
};

using QuillstemTest::describePanel;
using QuillstemTest::type;
using QuillstemTest::windowOf;

namespace {

RunnerOperationContext failedRunContext()
{
    RunnerOperationContext context;
    context.operation.id = QUuid::createUuid();
    context.configuration = ConfigurationFixtures::configuration("App");
    return context;
}

} // namespace

void TestPanelUnderWindowManager::initTestCase()
{
    m_windowManager = std::make_unique<QuillstemTest::WindowManager>();
    const QString failure = m_windowManager->start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestPanelUnderWindowManager::cleanupTestCase()
{
    m_windowManager.reset();
}

void TestPanelUnderWindowManager::aRerunKeepsThePanelAboveWhereItWas_data()
{
    QTest::addColumn<bool>("asksTrust");

    QTest::newRow("no trust question shown") << false;
    QTest::newRow("the trust question answered each time") << true;
}

void TestPanelUnderWindowManager::aRerunKeepsThePanelAboveWhereItWas()
{
    QFETCH(bool, asksTrust);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    AppShellFixture fixture;
    int questions = 0;
    AppCoordinator *coordinator
            = QuillstemTest::startWithFailingBuilds(fixture, [&](AppEnvironment &environment) {
                  if (!asksTrust)
                      return;
                  // The real alert over the panel, answered from the keyboard once it has it;
                  // asked for runs the user started in our windows, its keys act at once.
                  environment.trustAlertPresenter = [&](const ModalAlert &alert) {
                      ++questions;
                      QTimer::singleShot(0, [] {
                          auto *box = QApplication::activeModalWidget();
                          if (!box)
                              return;
                          if (QuillstemTest::waitUntil([box] {
                                  return QApplication::activeWindow() == box
                                          && box->isAncestorOf(QApplication::focusWidget())
                                          && KeyboardRouter::instance()->keysAct(box);
                              }))
                              QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                          else
                              box->close();
                      });
                      return ModalAlertPresenter::present(alert);
                  };
              });
    const auto run = std::dynamic_pointer_cast<RunProgressWindowController>(
            coordinator->window(AppWindows::runProgress));
    QVERIFY(run);

    coordinator->statusItemController()->handlePress(StatusItemController::Press::primary);
    QVERIFY(QuillstemTest::waitUntil([&] {
        return run->window()->isVisible()
                && run->model()->activity().kind() == RunnerActivity::Kind::failed;
    }));
    RunProgressPanelWindow *panel = run->window();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    // The user drags the failed panel aside, off the middle of the screen, once it has taken the
    // failure's size. A move holds only once Qt has heard where the window manager put the
    // window: a resize asked before that would send it back to where Qt last heard it was.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint aside = panel->screen()->availableGeometry().topLeft() + QPoint(60, 80);
    panel->move(aside);
    QVERIFY(QuillstemTest::waitUntil([&] { return panel->pos() == aside; }));
    QVERIFY(windowManager.roundTrip());
    const xcb_window_t window = windowOf(panel);
    const QPoint where = windowManager.position(window);
    QVERIFY2(windowManager.staysAbove(window), qPrintable(describePanel(windowManager, panel)));

    auto *tryAgain = panel->findChild<QPushButton *>(QStringLiteral("tryAgainButton"));
    QVERIFY(tryAgain);
    for (int rerun = 1; rerun <= 10; ++rerun) {
        QVERIFY(QuillstemTest::waitUntil([&] { return tryAgain->isVisible(); }));
        QTest::mouseClick(tryAgain, Qt::LeftButton);
        QVERIFY(QuillstemTest::waitUntil([&] {
            return fixture.build->builds.size() == rerun + 1 && panel->isVisible()
                    && run->model()->activity().kind() == RunnerActivity::Kind::failed;
        }));
        QVERIFY(windowManager.roundTrip());
        const QString seen = QStringLiteral("re-run %1: %2, before at %3,%4")
                                     .arg(rerun)
                                     .arg(describePanel(windowManager, panel))
                                     .arg(where.x())
                                     .arg(where.y());
        QVERIFY2(windowManager.isMapped(window), qPrintable(seen));
        QVERIFY2(windowManager.staysAbove(window), qPrintable(seen));
        QVERIFY2(windowManager.position(window) == where, qPrintable(seen));
    }
    // The first run asked too.
    QCOMPARE(questions, asksTrust ? 11 : 0);
}

void TestPanelUnderWindowManager::aPanelHiddenAndShownAgainAtOnceKeepsItsLayer()
{
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    ProgressViewFixture fixture;
    RunProgressPanelFollower::Environment environment;
    environment.activateApplication = [] {
    };
    RunProgressWindowController run(&fixture.logStore, &fixture.preferences, {}, environment);
    run.present(failedRunContext());
    RunProgressPanelWindow *panel = run.window();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(windowManager.roundTrip());
    const QPoint middle = panel->screen()->availableGeometry().center();

    // Withdrawn and mapped again within one turn of the event loop: the window manager may
    // handle the withdrawal after the new map was asked. A panel that comes up hidden is
    // centred on the screen, its frame included.
    for (int time = 1; time <= 10; ++time) {
        panel->hide();
        panel->showPanel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        // Qt may give the panel a new native window as it shows it again.
        const xcb_window_t window = windowOf(panel);
        const bool kept
                = windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                      return windowManager.isMapped(window) && windowManager.staysAbove(window)
                              && (windowManager.frame(window).center() - middle).manhattanLength()
                              <= 2;
                  });
        const QRect frame = windowManager.frame(window);
        QVERIFY2(kept,
                 qPrintable(QStringLiteral("time %1: %2, framed %3,%4 %5x%6, the middle %7,%8")
                                    .arg(time)
                                    .arg(describePanel(windowManager, panel))
                                    .arg(frame.x())
                                    .arg(frame.y())
                                    .arg(frame.width())
                                    .arg(frame.height())
                                    .arg(middle.x())
                                    .arg(middle.y())));
    }
}

void TestPanelUnderWindowManager::aFailureLeavesTheKeysWithTheNameBeingTyped()
{
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    AppShellFixture fixture;
    fixture.build->holds = true;
    AppCoordinator *coordinator
            = QuillstemTest::startWithFailingBuilds(fixture, [](AppEnvironment &) {});
    const RunnerConfiguration configuration = ConfigurationFixtures::configuration("App");
    const auto run = std::dynamic_pointer_cast<RunProgressWindowController>(
            coordinator->window(AppWindows::runProgress));
    const auto configurationWindow = std::dynamic_pointer_cast<ConfigurationWindowController>(
            coordinator->window(AppWindows::configuration));
    QVERIFY(run && configurationWindow);

    // The configuration window has the keyboard, its name open for editing.
    coordinator->showConfigurationWindow();
    QWidget *window = configurationWindow->window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *rename = window->findChild<QToolButton *>(QStringLiteral("configurationRename"));
    auto *name = window->findChild<QLineEdit *>(QStringLiteral("configurationNameEditor"));
    QVERIFY(rename && name);
    QVERIFY(QuillstemTest::waitUntil([&] { return rename->isVisible(); }));
    QTest::mouseClick(rename, Qt::LeftButton);
    QVERIFY(QuillstemTest::waitUntil([&] { return name->hasFocus() && name->hasSelectedText(); }));

    // A run starts from the status item: its panel comes up while the user types.
    coordinator->statusItemController()->handlePress(StatusItemController::Press::primary);
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return run->window()->isVisible() && fixture.build->gate.isWaiting(); }));
    RunProgressPanelWindow *panel = run->window();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(windowManager.roundTrip());

    KeyboardClient keyboard;
    const QString before = QStringLiteral("typingacross");
    const QString after = QStringLiteral("thefailure");
    type(keyboard, before);
    QVERIFY2(QuillstemTest::waitUntil([&] { return name->text() == before; }),
             qPrintable(name->text()));
    // The build fails as the user goes on typing.
    fixture.build->gate.open();
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return run->model()->activity().kind() == RunnerActivity::Kind::failed; }));
    QVERIFY(windowManager.roundTrip());
    type(keyboard, after);
    QVERIFY2(QuillstemTest::waitUntil([&] { return name->text() == before + after; }),
             qPrintable(name->text()));

    QVERIFY(name->hasFocus());
    QCOMPARE(QApplication::activeWindow(), window);
    QCOMPARE(windowManager.activeWindow(), windowOf(window));
    QCOMPARE(coordinator->configurationStore()->snapshot().configurations.at(0).name,
             configuration.name);
    QVERIFY2(windowManager.staysAbove(windowOf(panel)),
             qPrintable(describePanel(windowManager, panel)));
    QVERIFY(windowManager.isAbove(windowOf(panel), windowOf(window)));

    // Escape ends the editing without a rename.
    keyboard.tap(XK_Escape);
    keyboard.sync();
    QVERIFY(QuillstemTest::waitUntil([&] { return !name->isVisible(); }));
    QCOMPARE(coordinator->configurationStore()->snapshot().configurations.at(0).name,
             configuration.name);
}

void TestPanelUnderWindowManager::aPanelStaysBelowEveryModalWindowUp_data()
{
    QTest::addColumn<bool>("nested");
    QTest::addColumn<bool>("panelFirst");

    QTest::newRow("the panel comes under an open panel's own warning") << true << false;
    QTest::newRow("the panel comes under a confirmation of another window") << false << false;
    QTest::newRow("the panel up, then a confirmation of another window") << false << true;
}

void TestPanelUnderWindowManager::aPanelStaysBelowEveryModalWindowUp()
{
    QFETCH(bool, nested);
    QFETCH(bool, panelFirst);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    ProgressViewFixture fixture;
    RunProgressPanelFollower::Environment environment;
    environment.activateApplication = [] {
    };
    RunProgressWindowController run(&fixture.logStore, &fixture.preferences, {}, environment);
    const RunnerOperationContext context = failedRunContext();
    const auto failRun = [&] {
        run.present(context);
        run.update(context.operation.id,
                   RunnerActivity::failed(QStringLiteral("Build failed with 1 error")),
                   std::nullopt,
                   QStringLiteral("xcodebuild exited with status 65."));
    };
    const auto settled = [&](const auto &condition) {
        return windowManager.roundTrip() && QuillstemTest::waitUntil(condition);
    };

    // The window the user works in (the configuration window, the simulators window).
    QWidget owner;
    owner.setObjectName(QStringLiteral("ownerWindow"));
    owner.resize(700, 500);
    KeyboardRouter::instance()->show(&owner);
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    if (panelFirst)
        failRun();

    // An open panel with its own warning over it, or a confirmation.
    std::unique_ptr<QWidget> outer;
    if (nested) {
        auto dialog = std::make_unique<QFileDialog>(&owner, QStringLiteral("Choose a Project"));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setFileMode(QFileDialog::ExistingFile);
        outer = std::move(dialog);
    } else {
        outer = std::make_unique<QMessageBox>(QMessageBox::Warning,
                                              QStringLiteral("Delete Simulator?"),
                                              QStringLiteral("Delete “iPhone 16 Pro”?"),
                                              QMessageBox::Ok | QMessageBox::Cancel,
                                              &owner);
    }
    outer->setWindowModality(Qt::ApplicationModal);
    KeyboardRouter::instance()->show(outer.get());
    QVERIFY(QTest::qWaitForWindowActive(outer.get()));
    std::unique_ptr<QMessageBox> warning;
    if (nested) {
        warning = std::make_unique<QMessageBox>(QMessageBox::Warning,
                                                QStringLiteral("Choose a Project"),
                                                QStringLiteral("/nosuchdir\nFile not found."),
                                                QMessageBox::Ok,
                                                outer.get());
        warning->setWindowModality(Qt::ApplicationModal);
        KeyboardRouter::instance()->show(warning.get());
        QVERIFY(QTest::qWaitForWindowActive(warning.get()));
    }
    QWidget *top = nested ? warning.get() : outer.get();
    if (!panelFirst) {
        QVERIFY(windowManager.roundTrip());
        failRun();
    }
    RunProgressPanelWindow *panel = run.window();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    const xcb_window_t panelWindow = windowOf(panel);
    QVERIFY2(settled([&] {
                 return !windowManager.staysAbove(panelWindow)
                         && windowManager.isAbove(windowOf(top), panelWindow)
                         && windowManager.isAbove(windowOf(outer.get()), panelWindow);
             }),
             qPrintable(describePanel(windowManager, panel)));
    QCOMPARE(QApplication::activeWindow(), top);

    KeyboardClient keyboard;
    if (nested) {
        // The warning closed from the keyboard: the open panel is still up, over the panel, and
        // has the keyboard.
        keyboard.tap(XK_Escape);
        keyboard.sync();
        QVERIFY(QuillstemTest::waitUntil([&] { return !warning->isVisible(); }));
        QVERIFY2(settled([&] {
                     return QApplication::activeWindow() == outer.get()
                             && windowManager.activeWindow() == windowOf(outer.get());
                 }),
                 "the open panel did not get the keyboard back");
        QVERIFY(windowManager.roundTrip());
        QVERIFY2(!windowManager.staysAbove(panelWindow),
                 qPrintable(describePanel(windowManager, panel)));
        QVERIFY(windowManager.isAbove(windowOf(outer.get()), panelWindow));
    }

    // The last modal window closed: the panel is above the others again, the keyboard back with
    // the window the modal one belonged to.
    keyboard.tap(XK_Escape);
    keyboard.sync();
    QVERIFY(QuillstemTest::waitUntil([&] { return !outer->isVisible(); }));
    QVERIFY2(settled([&] {
                 return windowManager.staysAbove(panelWindow)
                         && windowManager.isAbove(panelWindow, windowOf(&owner));
             }),
             qPrintable(describePanel(windowManager, panel)));
    QVERIFY2(settled([&] {
                 return QApplication::activeWindow() == &owner
                         && windowManager.activeWindow() == windowOf(&owner);
             }),
             "the window below did not get the keyboard back");
}

void TestPanelUnderWindowManager::aTrustQuestionCancelledGivesTheKeyboardBackToThePanel()
{
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    AppShellFixture fixture;
    KeyboardClient keyboard;
    QList<xcb_keysym_t> answers = {XK_Return, XK_Escape};
    QList<bool> answered;
    AppCoordinator *coordinator
            = QuillstemTest::startWithFailingBuilds(fixture, [&](AppEnvironment &environment) {
                  // The real alert, answered from the keyboard as a person does once it has it.
                  environment.trustAlertPresenter = [&](const ModalAlert &alert) {
                      const xcb_keysym_t answer
                              = answers.isEmpty() ? XK_Escape : answers.takeFirst();
                      QTimer::singleShot(0, [&, answer] {
                          auto *box = QApplication::activeModalWidget();
                          if (!box)
                              return;
                          const bool hasKeyboard = QuillstemTest::waitUntil([&] {
                              return windowManager.activeWindow() == windowOf(box)
                                      && QApplication::activeWindow() == box;
                          });
                          answered.append(hasKeyboard);
                          if (!hasKeyboard) {
                              box->close();
                              return;
                          }
                          keyboard.tap(answer);
                          keyboard.sync();
                      });
                      return ModalAlertPresenter::present(alert);
                  };
              });
    const auto run = std::dynamic_pointer_cast<RunProgressWindowController>(
            coordinator->window(AppWindows::runProgress));
    const auto configurationWindow = std::dynamic_pointer_cast<ConfigurationWindowController>(
            coordinator->window(AppWindows::configuration));
    QVERIFY(run && configurationWindow);

    // The configuration window is open; a run from the status item fails and its panel comes
    // up above it.
    coordinator->showConfigurationWindow();
    QWidget *window = configurationWindow->window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    coordinator->statusItemController()->handlePress(StatusItemController::Press::primary);
    QVERIFY(QuillstemTest::waitUntil([&] {
        return run->window()->isVisible()
                && run->model()->activity().kind() == RunnerActivity::Kind::failed;
    }));
    RunProgressPanelWindow *panel = run->window();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(windowManager.roundTrip());

    // The user goes to the panel and presses Try Again; the question over the panel is
    // cancelled from the keyboard.
    KeyboardRouter::instance()->show(panel);
    QVERIFY(QuillstemTest::waitUntil([&] {
        return QApplication::activeWindow() == panel
                && windowManager.activeWindow() == windowOf(panel);
    }));
    auto *tryAgain = panel->findChild<QPushButton *>(QStringLiteral("tryAgainButton"));
    QVERIFY(tryAgain);
    QVERIFY(QuillstemTest::waitUntil([&] { return tryAgain->isVisible(); }));
    QTest::mouseClick(tryAgain, Qt::LeftButton);
    QVERIFY(QuillstemTest::waitUntil([&] { return answered.size() == 2; }));
    QCOMPARE(answered, QList<bool>({true, true}));
    QVERIFY(QuillstemTest::waitUntil([&] { return QApplication::activeModalWidget() == nullptr; }));

    // No new run; the keyboard is back with the panel, not with the window behind it.
    QCOMPARE(fixture.build->builds.size(), 1);
    const auto panelHasKeyboard = [&] {
        return QApplication::activeWindow() == panel
                && windowManager.activeWindow() == windowOf(panel);
    };
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil(panelHasKeyboard),
             qPrintable(QStringLiteral("active: %1, the panel %2, the configuration window %3")
                                .arg(windowManager.activeWindow())
                                .arg(windowOf(panel))
                                .arg(windowOf(window))));
    QVERIFY2(windowManager.staysAbove(windowOf(panel)),
             qPrintable(describePanel(windowManager, panel)));
}

QS_REGISTER_TEST(TestPanelUnderWindowManager);

#include "tst_PanelUnderWindowManager.moc"
