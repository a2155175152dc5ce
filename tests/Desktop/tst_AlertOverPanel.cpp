#include "App/AppCoordinator.h"
#include "App/ModalAlertPresenter.h"
#include "App/StatusItemController.h"
#include "AppShell/AppShellFixture.h"
#include "FailingBuildsApplication.h"
#include "ProgressViews/ProgressViewFixture.h"
#include "Services/ConfigurationStore.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Progress/RunProgressPanelWindow.h"
#include "Views/Progress/RunProgressWindowController.h"
#include "WidgetKit/KeyboardRouter.h"
#include "WorkArea.h"
#include "support/CoroutineTest.h"
#include "support/ResizableScreen.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

#include <xcb/xcb.h>

// The project-trust question asked again while a failed run's panel is up, which stays above
// every other window: from the panel's Try Again and from a left click on the status item, the
// alert comes above the panel, with every button inside the work area, and it has the keyboard.
// Asked from the panel, it is the panel's (transient for it: every window manager that honours
// the hint keeps it above the panel) and centred on it; asked from the status item, it is not:
// the window manager would hand the panel the keyboard as it closes, where the user was in
// another program. The panel steps below it instead. A panel that shows a failure while another
// alert is up stays below that alert, which keeps the keyboard, until it is answered. The X
// server's own view is read, as a window manager reads it.
class TestAlertOverPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theTrustQuestionComesAboveTheFailedPanel_data();
    void theTrustQuestionComesAboveTheFailedPanel();
    void aFailureUnderAnAlertLeavesItAboveWithTheKeyboard_data();
    void aFailureUnderAnAlertLeavesItAboveWithTheKeyboard();
};

namespace {

// What the X server holds about a window: the window it is transient for, and the top-level
// windows from the bottom of the stack to its top.
struct ServerView
{
    xcb_window_t transientFor = XCB_NONE;
    QList<xcb_window_t> stacking;
};

ServerView serverViewOf(xcb_window_t window)
{
    ServerView view;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
            xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return view;
    xcb_connection_t *server = connection.get();
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> property(
            xcb_get_property_reply(
                    server,
                    xcb_get_property(
                            server, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
                    nullptr),
            &free);
    if (property && xcb_get_property_value_length(property.get()) == sizeof(xcb_window_t))
        view.transientFor = *static_cast<xcb_window_t *>(xcb_get_property_value(property.get()));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(server)).data->root;
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(server, xcb_query_tree(server, root), nullptr), &free);
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            view.stacking.append(children[i]);
    }
    return view;
}

// The trust question as the user met it.
struct SeenQuestion
{
    bool hasTheKeyboard = false;
    xcb_window_t window = XCB_NONE;
    ServerView server;
    QRect geometry;
    // Every button it shows (the checkbox too), in global coordinates.
    QList<QRect> buttons;
    // The panel still stayed above the other windows while the question was up, and where.
    bool panelStayedAbove = false;
    QRect panelGeometry;
};

// Looks at the modal alert once it is up, placed and has the keyboard, then answers it with the
// key, pressed where the keyboard's focus is.
SeenQuestion lookAtAndAnswer(Qt::Key key, const QPointer<QWidget> &panel)
{
    SeenQuestion seen;
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box)
        return seen;
    const bool placed
            = QTest::qWaitForWindowExposed(box) && QuillstemTest::waitUntil([box] {
                  return box->findChild<QObject *>(QStringLiteral("quillstemScreenFollower"))
                          != nullptr;
              });
    // Qt may name it active before the X server's word that the keyboard is there reaches the
    // router; the keys sent below act only from then on.
    seen.hasTheKeyboard = placed && QuillstemTest::waitUntil([box] {
                              return QApplication::activeWindow() == box
                                      && box->isAncestorOf(QApplication::focusWidget())
                                      && KeyboardRouter::instance()->keysAct(box);
                          });
    seen.window = xcb_window_t(box->windowHandle()->winId());
    seen.server = serverViewOf(seen.window);
    seen.geometry = box->geometry();
    for (const QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(box))
            seen.buttons.append(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    }
    if (panel)
        seen.panelGeometry = panel->geometry();
    seen.panelStayedAbove = panel && panel->windowHandle()
            && panel->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
    // Without the keyboard the key would land in another window and leave the alert's loop
    // running for good: the alert is declined instead, and the check of the keyboard fails.
    if (!seen.hasTheKeyboard) {
        box->reject();
        return seen;
    }
    QTest::keyClick(QApplication::focusWidget(), key);
    return seen;
}

QString describe(const SeenQuestion &seen, const QWidget *panel)
{
    return QStringLiteral("alert %1,%2 %3x%4 (window %5, transient for %6), panel %7,%8 %9x%10 "
                          "(window %11), work area %12,%13 %14x%15")
            .arg(seen.geometry.x())
            .arg(seen.geometry.y())
            .arg(seen.geometry.width())
            .arg(seen.geometry.height())
            .arg(seen.window)
            .arg(seen.server.transientFor)
            .arg(seen.panelGeometry.x())
            .arg(seen.panelGeometry.y())
            .arg(seen.panelGeometry.width())
            .arg(seen.panelGeometry.height())
            .arg(panel->windowHandle()->winId())
            .arg(QuillstemTest::workArea().x())
            .arg(QuillstemTest::workArea().y())
            .arg(QuillstemTest::workArea().width())
            .arg(QuillstemTest::workArea().height());
}

} // namespace

void TestAlertOverPanel::theTrustQuestionComesAboveTheFailedPanel_data()
{
    QTest::addColumn<bool>("fromTryAgain");
    QTest::addColumn<bool>("panelPastTheCorner");

    QTest::newRow("Try Again, the panel where it opened") << true << false;
    QTest::newRow("Try Again, the panel dragged half past the bottom right corner") << true << true;
    QTest::newRow("status item's left click, the panel where it opened") << false << false;
    QTest::newRow("status item's left click, the panel dragged half past the bottom right corner")
            << false << true;
}

void TestAlertOverPanel::theTrustQuestionComesAboveTheFailedPanel()
{
    QFETCH(bool, fromTryAgain);
    QFETCH(bool, panelPastTheCorner);
    // A laptop's screen under a top panel.
    const QuillstemTest::ResizableScreen screen;
    QVERIFY(QuillstemTest::ResizableScreen::resize(QSize(1280, 800), 0, 28));

    AppShellFixture fixture;
    QPointer<QWidget> panel;
    QList<SeenQuestion> questions;
    AppCoordinator *coordinator
            = QuillstemTest::startWithFailingBuilds(fixture, [&](AppEnvironment &environment) {
                  // The real alert, answered once seen: built and run once without trusting the
                  // project for good, then declined. Asked for runs the user started in our status
                  // item and panel, its keys act at once.
                  environment.trustAlertPresenter = [&](const ModalAlert &alert) {
                      const Qt::Key answer = questions.isEmpty() ? Qt::Key_Return : Qt::Key_Escape;
                      QTimer::singleShot(
                              0, [&, answer] { questions.append(lookAtAndAnswer(answer, panel)); });
                      return ModalAlertPresenter::present(alert);
                  };
              });
    const auto run = std::dynamic_pointer_cast<RunProgressWindowController>(
            coordinator->window(AppWindows::runProgress));
    QVERIFY(run);

    // The first run of the untrusted project fails, and its panel stays up.
    coordinator->statusItemController()->handlePress(StatusItemController::Press::primary);
    QVERIFY(QuillstemTest::waitUntil([&] {
        return run->window()->isVisible()
                && run->model()->activity().kind() == RunnerActivity::Kind::failed;
    }));
    QCOMPARE(questions.size(), 1);
    QVERIFY(questions.constFirst().hasTheKeyboard);
    panel = run->window();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    const QRect area = QuillstemTest::workArea();
    if (panelPastTheCorner) {
        const QPoint topLeft = area.bottomRight() - QPoint(panel->width(), panel->height()) / 2;
        panel->move(topLeft);
        QVERIFY(QuillstemTest::waitUntil([&] { return panel->pos() == topLeft; }));
    }

    if (fromTryAgain) {
        auto *tryAgain = panel->findChild<QPushButton *>(QStringLiteral("tryAgainButton"));
        QVERIFY(tryAgain && tryAgain->isVisible());
        QTest::mouseClick(tryAgain, Qt::LeftButton);
    } else {
        coordinator->statusItemController()->handlePress(StatusItemController::Press::primary);
    }
    QVERIFY(QuillstemTest::waitUntil([&] { return questions.size() == 2; }));

    const SeenQuestion &again = questions.at(1);
    const QString placement = describe(again, panel);
    QVERIFY2(again.hasTheKeyboard, qPrintable(placement));
    const auto panelWindow = xcb_window_t(panel->windowHandle()->winId());
    QVERIFY2((again.server.transientFor == panelWindow) == fromTryAgain, qPrintable(placement));
    QVERIFY2(again.server.stacking.indexOf(again.window)
                     > again.server.stacking.indexOf(panelWindow),
             qPrintable(placement));
    // The panel's own question leaves it its layer; any other has it step below for as long as
    // it is up, and it takes its place above back once the question has closed (below).
    QVERIFY2(again.panelStayedAbove == fromTryAgain,
             again.panelStayedAbove ? "the panel stayed above a question not its own"
                                    : "the panel gave up its place above the other windows");
    QVERIFY2(area.contains(again.geometry), qPrintable(placement));
    for (const QRect &button : again.buttons)
        QVERIFY2(area.contains(button), qPrintable(placement));
    if (fromTryAgain && !panelPastTheCorner) {
        QVERIFY2((again.geometry.center() - again.panelGeometry.center()).manhattanLength() <= 2,
                 qPrintable(placement));
    }
    // Declined: nothing was built again, and the failure stays on screen above the others.
    QCOMPARE(fixture.build->builds.size(), 1);
    QVERIFY(panel->isVisible());
    QVERIFY(panel->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestAlertOverPanel::aFailureUnderAnAlertLeavesItAboveWithTheKeyboard_data()
{
    QTest::addColumn<bool>("panelUpBefore");

    QTest::newRow("the panel comes up under it") << false;
    QTest::newRow("the panel, up already, shows the failure under it") << true;
}

void TestAlertOverPanel::aFailureUnderAnAlertLeavesItAboveWithTheKeyboard()
{
    QFETCH(bool, panelUpBefore);
    ProgressViewFixture fixture;
    RunProgressPanelFollower::Environment environment;
    environment.presentationPreference = [] {
        return RunProgressPresentation::always;
    };
    environment.activateApplication = [] {
    };
    RunProgressWindowController run(&fixture.logStore, &fixture.preferences, {}, environment);
    RunnerOperationContext context;
    context.operation.id = QUuid::createUuid();
    context.configuration = ConfigurationFixtures::configuration("App");
    if (panelUpBefore) {
        run.present(context);
        // The user went to it.
        KeyboardRouter::instance()->show(run.window());
        QVERIFY(QTest::qWaitForWindowActive(run.window()));
    }

    // A confirmation the user answers from the keyboard while the run goes on behind it.
    QMessageBox confirmation;
    confirmation.setText(QStringLiteral("Reset Project Trust?"));
    confirmation.setStandardButtons(QMessageBox::Reset | QMessageBox::Cancel);
    confirmation.setWindowModality(Qt::ApplicationModal);
    KeyboardRouter::instance()->show(&confirmation);
    QVERIFY(QTest::qWaitForWindowActive(&confirmation));

    // The run fails meanwhile, and its panel, which may take the focus when it shows, shows it.
    if (!panelUpBefore)
        run.present(context);
    run.update(context.operation.id,
               RunnerActivity::failed(QStringLiteral("Build failed with 1 error")),
               std::nullopt,
               QStringLiteral("xcodebuild exited with status 65."));
    RunProgressPanelWindow *panel = run.window();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return !panel->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); }));
    const auto confirmationWindow = xcb_window_t(confirmation.windowHandle()->winId());
    const auto panelWindow = xcb_window_t(panel->windowHandle()->winId());
    QVERIFY(QuillstemTest::waitUntil([&] {
        const QList<xcb_window_t> stacking = serverViewOf(confirmationWindow).stacking;
        return stacking.indexOf(confirmationWindow) > stacking.indexOf(panelWindow);
    }));
    QCOMPARE(QApplication::activeWindow(), &confirmation);
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return KeyboardRouter::instance()->keysAct(&confirmation); }));

    // Answered, it gives the panel its place above the other windows back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!confirmation.isVisible());
    QVERIFY(panel->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

QS_REGISTER_TEST(TestAlertOverPanel);

#include "tst_AlertOverPanel.moc"
