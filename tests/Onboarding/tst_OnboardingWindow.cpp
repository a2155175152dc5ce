/*
 * Checks the onboarding window and its controller as a whole: the size and page it opens with, and
 * the close guard that turns a user's close into the menu bar reminder until a finish. It also
 * covers finishing once, replay starting from a fresh draft without touching saved configurations,
 * and quitting not being held up. Layout and keyboard checks cover the footer per step, the edge
 * pages slide in from, Return and Tab, scrolling on small screens and the contrast of focus rings
 * and dots. Each test builds its own OnboardingFixture and drives it with open(), goTo() and
 * click(), reading the flow's step, the store's snapshot and the completion count.
 */
#include "Look/Palette.h"
#include "OnboardingFixture.h"
#include "ViewModels/Onboarding/OnboardingFooter.h"
#include "Views/Onboarding/OnboardingProgressDots.h"
#include "WidgetKit/WindowPlacement.h"
#include "support/DarkPalette.h"
#include "support/FocusLook.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimer>

using Step = OnboardingStep;
using Edge = OnboardingTransitionEdge;

class TestOnboardingWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensOnTheWelcomePage();
    void aUsersCloseShowsTheReminder_data();
    void aUsersCloseShowsTheReminder();
    void finishingHidesAndCompletesOnce_data();
    void finishingHidesAndCompletesOnce();
    void replayStartsOverFromANewDraft();
    void replayChangesNoSavedConfiguration_data();
    void replayChangesNoSavedConfiguration();
    void quittingIsNeverHeldUp();
    void showingAgainKeepsTheFlowAndComesToTheFront();
    void footerFollowsTheStep_data();
    void footerFollowsTheStep();
    void pagesComeInFromTheEdgeOfTheirAction();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();
    void theEditorStartsOnFirstShowOnly();
    void aSmallScreenScrollsThePagesAboveTheFooter_data();
    void aSmallScreenScrollsThePagesAboveTheFooter();
    void thePrimaryButtonsFocusStandsOutAroundIt();
    void theOtherPagesDotsStandOut_data();
    void theOtherPagesDotsStandOut();
    void everyControlShowsTheKeyboardFocus_data();
    void everyControlShowsTheKeyboardFocus();
};

void TestOnboardingWindow::opensOnTheWelcomePage()
{
    OnboardingFixture f;
    f.open();
    QVERIFY(f.window()->isVisible());
    QCOMPARE(f.window()->windowTitle(), QStringLiteral("Welcome to Quillstem"));
    // As designed where the screen has room for it.
    const QRect area = f.window()->screen()->availableGeometry();
    const QSize frame = f.window()->frameGeometry().size() - f.window()->size();
    // The designed 860 by 640, bounded by the available area less the window frame: with 1024 by
    // 568 available and a 28-pixel title bar the bound is 1024 by 540, so the window is 860 by
    // 540.
    QCOMPARE(f.window()->size(), QSize(860, 640).boundedTo(area.size() - frame));
    QCOMPARE(f.window()->currentPage()->objectName(), QStringLiteral("onboardingWelcomePage"));
    // Before a finish, the controller does not let the window be dismissed.
    QVERIFY(!f.controller->permitsDismissal());
    QVERIFY(!f.controller->didFinish());
}

void TestOnboardingWindow::aUsersCloseShowsTheReminder_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<Step>("after");
    QTest::newRow("welcome") << Step::welcome << Step::menuBarReminder;
    QTest::newRow("workflow") << Step::workflow << Step::menuBarReminder;
    QTest::newRow("setup") << Step::setup << Step::menuBarReminder;
    // A user's close moves to the reminder from every step before ready; ready and the reminder
    // stay where they are.
    QTest::newRow("ready") << Step::ready << Step::ready;
    QTest::newRow("menuBarReminder") << Step::menuBarReminder << Step::menuBarReminder;
}

void TestOnboardingWindow::aUsersCloseShowsTheReminder()
{
    QFETCH(Step, step);
    QFETCH(Step, after);
    OnboardingFixture f;
    f.open();
    if (step == Step::ready)
        f.window()->changeWithoutAnimation([&] { f.flow()->finishSetup(QStringLiteral("Alpha")); });
    else
        f.goTo(step);
    // Started after reaching the step, so it counts only the change the close causes.
    QSignalSpy steps(f.flow(), &OnboardingFlowModel::stepChanged);

    // close() returns false when the close is refused; the window stays visible and nothing
    // completes.
    QVERIFY(!f.window()->close());
    // Finishing the page change makes the shown page agree with the flow's step before both are
    // compared.
    f.window()->pageArea()->finishTransition();
    QVERIFY(f.window()->isVisible());
    QCOMPARE(f.flow()->step(), after);
    QCOMPARE(f.window()->shownStep(), after);
    QCOMPARE(f.completions, 0);
    if (after == Step::ready) {
        QCOMPARE(f.flow()->configuredProjectName(), QStringLiteral("Alpha"));
        QCOMPARE(steps.count(), 0);
    } else {
        QCOMPARE(f.flow()->configuredProjectName(), std::nullopt);
        QCOMPARE(steps.count(), 1);
    }
}

void TestOnboardingWindow::finishingHidesAndCompletesOnce_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("title");
    QTest::newRow("ready") << Step::ready << "Start Using Quillstem";
    QTest::newRow("menuBarReminder") << Step::menuBarReminder << "Keep Quillstem in the Panel";
}

void TestOnboardingWindow::finishingHidesAndCompletesOnce()
{
    QFETCH(Step, step);
    QFETCH(QString, title);
    OnboardingFixture f;
    f.open();
    f.goTo(step);
    QCOMPARE(f.window()->primaryButton()->text(), title);
    f.click(f.window()->primaryButton());
    // Finishing hides the window and completes exactly once, with dismissal now permitted.
    QVERIFY(!f.window()->isVisible());
    QCOMPARE(f.completions, 1);
    QVERIFY(f.controller->didFinish());
    QVERIFY(f.controller->permitsDismissal());
    // The flow stays where it was.
    QCOMPARE(f.flow()->step(), step);

    // Shown again before a replay: the same page, and finishing again does nothing.
    f.controller->showWindow();
    QCOMPARE(f.window()->shownStep(), step);
    // Once finished, the primary button neither hides the window nor completes again.
    f.click(f.window()->primaryButton());
    QVERIFY(f.window()->isVisible());
    QCOMPARE(f.completions, 1);
    // The guard is down now: the user's close goes through.
    QVERIFY(f.window()->close());
    QVERIFY(!f.window()->isVisible());
    QCOMPARE(f.flow()->step(), step);
}

void TestOnboardingWindow::replayStartsOverFromANewDraft()
{
    OnboardingFixture f;
    f.open();
    // completeSetup saves and activates a configuration and reaches ready, whose primary button
    // finishes.
    QVERIFY(f.completeSetup());
    const QUuid saved = *f.store.snapshot().activeConfigurationID;
    f.click(f.window()->primaryButton());
    QCOMPARE(f.completions, 1);

    // Replay goes back to welcome with no configured name and arms the close guard again.
    f.controller->replay();
    QVERIFY(f.window()->isVisible());
    QCOMPARE(f.flow()->step(), Step::welcome);
    QCOMPARE(f.flow()->configuredProjectName(), std::nullopt);
    QCOMPARE(f.window()->currentPage()->objectName(), QStringLiteral("onboardingWelcomePage"));
    // Replay shows the page at once, with no change under way.
    QVERIFY(!f.window()->pageArea()->isTransitioning());
    QVERIFY(!f.controller->didFinish());
    QVERIFY(!f.controller->permitsDismissal());
    QVERIFY(f.editor()->isDraft());
    // The editor holds a fresh draft, not the saved configuration, with no container chosen but
    // Xcode still selected.
    QVERIFY(f.editor()->selectedSavedConfigurationID() != saved);
    QVERIFY(!f.editor()->selectedContainer());
    QVERIFY(f.editor()->selectedXcode());

    // Armed again: a close shows the reminder, and the next finish completes again.
    QVERIFY(!f.window()->close());
    QCOMPARE(f.flow()->step(), Step::menuBarReminder);
    f.click(f.window()->primaryButton());
    QCOMPARE(f.completions, 2);
}

void TestOnboardingWindow::replayChangesNoSavedConfiguration_data()
{
    QTest::addColumn<bool>("firstShowIsTheReplay");
    QTest::newRow("replay after finishing in this session") << false;
    // Onboarding was completed in an earlier session: the editor's first discovery comes with
    // the replay and must not load the active configuration over the draft.
    QTest::newRow("replay as the window's first show") << true;
}

void TestOnboardingWindow::replayChangesNoSavedConfiguration()
{
    QFETCH(bool, firstShowIsTheReplay);
    OnboardingFixture f;
    RunnerConfiguration active;
    if (firstShowIsTheReplay) {
        // Alpha is stored as the active configuration and a new controller is made, so the replay
        // below is the window's first show.
        active = f.saved(EditorSamples::configuration(QStringLiteral("Alpha")), true);
        f.controller = f.makeController();
    } else {
        f.open();
        QVERIFY(f.completeSetup());
        f.click(f.window()->primaryButton());
        active = *f.store.activeConfiguration();
    }

    f.controller->replay();
    QVERIFY(OnboardingFixture::settle(*f.editor()));
    QVERIFY(f.editor()->isDraft());
    QCOMPARE(f.editor()->name(), QString());

    // Edits on the setup page go to the draft; the autosave has nothing to store.
    f.offerProject();
    f.goTo(Step::setup);
    QVERIFY(OnboardingFixture::chooseProject(*f.editor()));
    auto *name = f.find<QLineEdit>(QStringLiteral("setupNameField"));
    QVERIFY(name && name->isVisible());
    // Typing the name edits the draft, as the editor's name shows.
    QTest::keyClicks(name, QStringLiteral("Renamed"));
    QCOMPARE(f.editor()->name(), QStringLiteral("Renamed"));
    // The editor's autosave debounce timer; waiting until it is no longer active lets any autosave
    // run before the stored configuration is compared.
    auto *autosave = f.editor()->findChild<QTimer *>(QStringLiteral("autosaveDebounce"));
    QVERIFY(autosave);
    QTRY_VERIFY(!autosave->isActive());
    QCOMPARE(*f.stored(active.id), active);
    QCOMPARE(f.store.snapshot().activeConfigurationID, active.id);

    // Saving the walkthrough's configuration adds one; the earlier one stays as it was.
    const qsizetype before = f.store.snapshot().configurations.size();
    f.click(f.window()->primaryButton());
    QCOMPARE(f.flow()->step(), Step::ready);
    QCOMPARE(f.flow()->configuredProjectName(), QStringLiteral("Renamed"));
    QCOMPARE(f.store.snapshot().configurations.size(), before + 1);
    QCOMPARE(*f.stored(active.id), active);
}

void TestOnboardingWindow::quittingIsNeverHeldUp()
{
    OnboardingFixture f;
    f.open();
    f.goTo(Step::workflow);
    // Only the quit asked for here, not a second one when the last window has closed.
    const bool quitsOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Queued for when the event loop starts below.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // Held up, the loop would run on until this gives up.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // Exit code 3 marks a quit that was held up, instead of the test hanging.
    connect(&giveUp, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
    giveUp.start(5000);
    const int result = QCoreApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(quitsOnLastWindow);
    // 0 is the quit's own code: the window was hidden with no completion and the flow kept its
    // step.
    QCOMPARE(result, 0);
    QVERIFY(!f.window()->isVisible());
    QCOMPARE(f.completions, 0);
    QCOMPARE(f.flow()->step(), Step::workflow);

    // Shown again, the guard holds for the user's next close.
    f.controller->showWindow();
    // Shown again after the quit, a user's close is refused and goes to the reminder.
    QVERIFY(!f.window()->close());
    QCOMPARE(f.flow()->step(), Step::menuBarReminder);
}

void TestOnboardingWindow::showingAgainKeepsTheFlowAndComesToTheFront()
{
    OnboardingFixture f;
    f.open();
    f.goTo(Step::workflow);
    // Moved to the corner so the next show has to centre it again.
    f.window()->move(0, 0);
    f.controller->showWindow();
    QVERIFY(f.window()->isVisible());
    QCOMPARE(f.flow()->step(), Step::workflow);
    // Centred again, and no larger than the screen.
    const QRect available = f.window()->screen()->availableGeometry();
    // Compared by frame geometry, so the title bar counts in the centring.
    QCOMPARE(f.window()->frameGeometry(),
             WindowPlacement::centredIn(f.window()->frameGeometry().size(), available));
    QVERIFY(available.contains(f.window()->frameGeometry()));
}

void TestOnboardingWindow::footerFollowsTheStep_data()
{
    QTest::addColumn<Step>("step");
    // One row per step, named by the step.
    for (Step step : OnboardingSteps::all())
        QTest::newRow(qPrintable(OnboardingSteps::name(step))) << step;
}

void TestOnboardingWindow::footerFollowsTheStep()
{
    QFETCH(Step, step);
    OnboardingFixture f;
    f.open();
    f.goTo(step);
    // The footer model for this step and the editor's ability to save is what the window is
    // checked against.
    const OnboardingFooter expected = OnboardingFooter::forStep(step, f.editor()->canSave());
    OnboardingView *window = f.window();
    QCOMPARE(window->backButton()->isVisibleTo(window), expected.showsBackButton);
    QCOMPARE(window->skipButton()->isVisibleTo(window), expected.showsSkipButton);
    // QPushButton takes a single & as a mnemonic marker, so the shown title escapes it as && and
    // is turned back before comparing.
    QCOMPARE(window->primaryButton()->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
             expected.primaryTitle);
    QCOMPARE(window->primaryButton()->isEnabled(), expected.isPrimaryEnabled);
    QCOMPARE(window->progressDots()->isVisibleTo(window), expected.progressIndex.has_value());
    QCOMPARE(window->progressDots()->accessibleName(), expected.progressDescription());
    // The dots' slot keeps its place, and the primary button its trailing edge.
    QCOMPARE(f.find(QStringLiteral("onboardingProgressSlot"))->width(), 120);
    const QRect primary = window->primaryButton()->geometry();
    // The point at the button's width is one past its right side, which must sit 22 in from the
    // window's trailing edge.
    QCOMPARE(window->primaryButton()->mapTo(window, QPoint(primary.width(), 0)).x(),
             window->width() - 22);
    if (expected.progressIndex) {
        // The current page's dot widens to 24 as it animates; the next index modulo 3 is a narrow
        // one at 7.
        QTRY_COMPARE(window->progressDots()->dotWidth(*expected.progressIndex), 24.0);
        QCOMPARE(window->progressDots()->dotWidth((*expected.progressIndex + 1) % 3), 7.0);
    }
}

void TestOnboardingWindow::pagesComeInFromTheEdgeOfTheirAction()
{
    OnboardingFixture f;
    f.open();
    OnboardingView *window = f.window();
    // Before any action, the edge is trailing.
    QCOMPARE(window->transitionEdge(), Edge::trailing);
    QTest::mouseClick(window->primaryButton(), Qt::LeftButton);
    QCOMPARE(window->currentPage()->objectName(), QStringLiteral("onboardingWorkflowPage"));
    QVERIFY(window->pageArea()->isTransitioning());
    // Moving forward, the new page comes in from the trailing side, so it starts to the right of
    // its place.
    QVERIFY(window->currentPage()->x() > 0);
    QTRY_VERIFY(!window->pageArea()->isTransitioning());
    QCOMPARE(window->currentPage()->pos(), QPoint(0, 0));

    f.click(window->primaryButton());
    QCOMPARE(f.flow()->step(), Step::setup);
    QTest::mouseClick(window->backButton(), Qt::LeftButton);
    QCOMPARE(window->transitionEdge(), Edge::leading);
    QCOMPARE(f.flow()->step(), Step::workflow);
    // Back comes in from the leading side, to the left.
    QVERIFY(window->currentPage()->x() < 0);
    window->pageArea()->finishTransition();

    f.click(window->primaryButton());
    QCOMPARE(window->transitionEdge(), Edge::trailing);
    QTest::mouseClick(window->skipButton(), Qt::LeftButton);
    QCOMPARE(window->transitionEdge(), Edge::bottom);
    QCOMPARE(f.flow()->step(), Step::menuBarReminder);
    // Skip brings the reminder up from the bottom.
    QVERIFY(window->currentPage()->y() > 0);
    // Skipping saved nothing.
    QVERIFY(f.store.snapshot().configurations.isEmpty());
    window->pageArea()->finishTransition();

    // A refused close keeps the last edge.
    f.goTo(Step::welcome);
    QVERIFY(!window->close());
    QCOMPARE(window->transitionEdge(), Edge::bottom);
}

void TestOnboardingWindow::returnPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<Step>("expected");
    QTest::newRow("Back") << QStringLiteral("onboardingBack") << Step::welcome;
    QTest::newRow("Skip for Now") << QStringLiteral("onboardingSkip") << Step::menuBarReminder;
    QTest::newRow("the primary button") << QStringLiteral("onboardingPrimary") << Step::setup;
}

// Return presses the button the keyboard is on, as in any dialog, not always the primary one.
void TestOnboardingWindow::returnPressesTheFocusedButton()
{
    // The object name of the button to reach by Tab, and the step Return on it should lead to.
    QFETCH(QString, focused);
    QFETCH(Step, expected);
    OnboardingFixture f;
    f.open();
    f.goTo(Step::workflow);
    auto *button = f.find<QPushButton>(focused);
    QVERIFY(button && button->isVisible());
    f.window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window()));
    // Tab by Tab to the button, as the user does: the focus ring shows where Return goes.
    int presses = 0;
    // At most 20 Tabs, each sent to the focused widget or, with none, to the window.
    do {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.window(),
                        Qt::Key_Tab);
    } while (++presses < 20 && QApplication::focusWidget() != button);
    QCOMPARE(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Return);
    // Waits for any save the primary button started; Back and Skip start none.
    f.settleSetup();
    QCOMPARE(f.flow()->step(), expected);
}

void TestOnboardingWindow::theEditorStartsOnFirstShowOnly()
{
    OnboardingFixture f;
    // No discovery before the first show; after it exactly one, which hiding, showing again and
    // replaying do not repeat.
    QCOMPARE(f.scripted->discovery.calls.size(), 0);
    f.open();
    QCOMPARE(f.scripted->discovery.calls.size(), 1);
    f.window()->hide();
    f.controller->showWindow();
    f.controller->replay();
    QVERIFY(OnboardingFixture::settle(*f.editor()));
    QCOMPARE(f.scripted->discovery.calls.size(), 1);
}

void TestOnboardingWindow::aSmallScreenScrollsThePagesAboveTheFooter_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QSize>("size");
    for (Step step : OnboardingSteps::all()) {
        const QString name = OnboardingSteps::name(step);
        // Each step at the designed size, at the height left on a 1024 by 600 screen and smaller
        // still.
        QTest::addRow("%s, as designed", qPrintable(name)) << step << QSize(860, 640);
        QTest::addRow("%s, on 1024 by 600", qPrintable(name)) << step << QSize(860, 550);
        QTest::addRow("%s, narrower still", qPrintable(name)) << step << QSize(700, 480);
    }
}

void TestOnboardingWindow::aSmallScreenScrollsThePagesAboveTheFooter()
{
    QFETCH(Step, step);
    QFETCH(QSize, size);
    OnboardingFixture f;
    f.open();
    f.goTo(step);
    OnboardingView *window = f.window();
    // A fixed size, with events processed so the layouts take it before anything is measured.
    window->setFixedSize(size);
    QApplication::processEvents();
    // The footer, with the button that moves on, stays whole inside the window.
    const QRect primary(window->primaryButton()->mapTo(window, QPoint(0, 0)),
                        window->primaryButton()->size());
    QVERIFY(window->rect().contains(primary));
    // The page is never squeezed below what it needs: where the window is smaller, it scrolls.
    auto *pages = f.find<QScrollArea>(QStringLiteral("onboardingPageScroll"));
    // The page area is never smaller than the page's minimum size hint; where the viewport is
    // smaller, the scroll area scrolls.
    const QSize least = window->currentPage()->minimumSizeHint();
    QVERIFY(window->pageArea()->width() >= least.width());
    QVERIFY(window->pageArea()->height() >= least.height());
    // The page fits when the viewport holds its least size in both directions, which the designed
    // size must always give.
    const bool fits = pages->viewport()->width() >= least.width()
            && pages->viewport()->height() >= least.height();
    if (size == QSize(860, 640))
        QVERIFY(fits);
    // When it fits, the page area fills the viewport exactly and nothing scrolls.
    if (fits)
        QCOMPARE(window->pageArea()->size(), pages->viewport()->size());
}

void TestOnboardingWindow::thePrimaryButtonsFocusStandsOutAroundIt()
{
    OnboardingFixture f;
    f.open();
    OnboardingView *window = f.window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QPushButton *primary = window->primaryButton();
    // Tab at most 20 times, until the primary button has focus.
    for (int press = 0; press < 20 && !primary->hasFocus(); ++press)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                        Qt::Key_Tab);
    QVERIFY(primary->hasFocus());
    // Lets the focus change repaint before the window is grabbed.
    QApplication::processEvents();
    const QImage drawn = window->grab().toImage();
    // Along the middle of each edge: the button's outermost pixel against the footer just
    // outside it.
    const QRect button(primary->mapTo(window, QPoint(0, 0)), primary->size());
    const QPoint middle = button.center();
    // For each side, the button's outermost pixel and a pixel 3 beyond it; QRect's bottom and
    // right are the last row and column inside.
    const QList<std::pair<QPoint, QPoint>> edges{
            {QPoint(middle.x(), button.top()), QPoint(middle.x(), button.top() - 3)},
            {QPoint(middle.x(), button.bottom()), QPoint(middle.x(), button.bottom() + 3)},
            {QPoint(button.left(), middle.y()), QPoint(button.left() - 3, middle.y())},
            {QPoint(button.right(), middle.y()), QPoint(button.right() + 3, middle.y())}};
    for (const auto &[edge, outside] : edges) {
        const QColor ring = drawn.pixelColor(edge);
        const QColor around = drawn.pixelColor(outside);
        // The ring must stand out from the footer around it by at least the palette's contrast for
        // symbols.
        QVERIFY2(Palette::contrastRatio(ring, around) >= Palette::symbolContrast,
                 qPrintable(QStringLiteral("%1 beside %2: %3:1")
                                    .arg(ring.name(), around.name())
                                    .arg(Palette::contrastRatio(ring, around))));
    }
}

void TestOnboardingWindow::theOtherPagesDotsStandOut_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestOnboardingWindow::theOtherPagesDotsStandOut()
{
    QFETCH(bool, dark);
    OnboardingFixture f;
    f.open();
    OnboardingView *window = f.window();
    // The dark palette is set before moving on, so the dots are drawn in it from the start.
    if (dark)
        window->setPalette(QuillstemTest::darkPalette());
    f.click(window->primaryButton());
    OnboardingProgressDots *dots = window->progressDots();
    QVERIFY(dots->isVisibleTo(window));
    // Settled once exactly one dot is at the wide width, so the others are at rest and narrow.
    const auto settled = [dots] {
        int wide = 0;
        for (int index = 0; index < OnboardingFooter::dotCount; ++index)
            wide += dots->dotWidth(index) == OnboardingProgressDots::wideWidth ? 1 : 0;
        return wide == 1;
    };
    QTRY_VERIFY(settled());
    const QImage drawn = window->grab().toImage();
    const int middle = int(OnboardingProgressDots::dotHeight / 2);
    // The surface sampled 3 pixels before the first dot, at the dots' middle height.
    const QColor surface = drawn.pixelColor(dots->mapTo(window, QPoint(-3, middle)));
    // The other pages' dots, each at its middle.
    qreal x = 0;
    int others = 0;
    for (int index = 0; index < OnboardingFooter::dotCount; ++index) {
        const qreal width = dots->dotWidth(index);
        if (width != OnboardingProgressDots::wideWidth) {
            ++others;
            // x runs along the dots, adding each width and the spacing, so each narrow dot is
            // sampled at its centre.
            const QPoint at(int(x + width / 2), middle);
            const QColor dot = drawn.pixelColor(dots->mapTo(window, at));
            QVERIFY2(Palette::contrastRatio(dot, surface) >= Palette::symbolContrast,
                     qPrintable(QStringLiteral("dot %1 %2 on %3: %4:1")
                                        .arg(index)
                                        .arg(dot.name(), surface.name())
                                        .arg(Palette::contrastRatio(dot, surface))));
        }
        x += width + OnboardingProgressDots::spacing;
    }
    // Every dot but the current page's was checked.
    QCOMPARE(others, OnboardingFooter::dotCount - 1);
}

void TestOnboardingWindow::everyControlShowsTheKeyboardFocus_data()
{
    QTest::addColumn<Step>("step");
    for (Step step : OnboardingSteps::all())
        QTest::newRow(qPrintable(OnboardingSteps::name(step))) << step;
}

void TestOnboardingWindow::everyControlShowsTheKeyboardFocus()
{
    QFETCH(Step, step);
    OnboardingFixture f;
    // A project is offered so the setup page can show its full controls once one is chosen.
    f.offerProject();
    f.open();
    // Ready needs a saved configuration, which completeSetup provides.
    if (step == Step::ready)
        QVERIFY(f.completeSetup());
    f.goTo(step);
    if (step == Step::setup)
        QVERIFY(OnboardingFixture::chooseProject(*f.editor()));
    QApplication::processEvents();
    // The names of the controls whose keyboard focus does not show, joined into the failure
    // message.
    const QStringList unseen = QuillstemTest::focusLookFaults(f.window());
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QStringLiteral(", "))));
}

QS_REGISTER_TEST(TestOnboardingWindow);
#include "tst_OnboardingWindow.moc"
