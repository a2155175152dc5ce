#include "App/AppCoordinator.h"
#include "App/ModalAlertPresenter.h"
#include "App/StatusItemController.h"
#include "AppShell/AppShellFixture.h"
#include "GlobalShortcuts/KeyboardClient.h"
#include "HeldBuildsApplication.h"
#include "OnScreen.h"
#include "OtherProgram.h"
#include "Services/ConfigurationStore.h"
#include "Services/RunCoordinator.h"
#include "SystemTray.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Configuration/ConfigurationView.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWindowController.h"
#include "Views/Progress/RunProgressPanelWindow.h"
#include "Views/Progress/RunProgressWindowController.h"
#include "WindowManager.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

#include <memory>
#include <optional>
#include <utility>

// Every road into a window of ours, walked by a user who types in another program: the status
// item's question with a failed panel up, answered by a click; what the global shortcut's run
// brings up when it cannot start; the shortcut's question left pending. Whatever the road, every
// key typed for the other program reaches it, no run is started or stopped that the user did not
// click, nothing stored changes and no window opens from a key. A window that came unprompted
// comes above without the keyboard and asks for attention; the status item's click or the
// shortcut pressed again brings a pending question above with the keyboard (minimized too, and
// stopping no agent's run meanwhile), and once it is answered the keyboard goes back where the
// user was. The user does not wait to see where the keyboard went: they go to another workspace,
// press other buttons on the status item's icon, close or leave the terminal they were in, and
// type on at a person's pace, and still no window of ours acts on a key they did not send it,
// nor does the keyboard go anywhere but where they are. Under a real window manager (openbox; the
// same rows by hand under metacity and xfwm4), read back as the X server holds it.
class TestKeyboardRoads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void keysTypedOnReachTheOtherProgram_data();
    void keysTypedOnReachTheOtherProgram();
    void aPendingQuestionCanBeFoundAndAnswered_data();
    void aPendingQuestionCanBeFoundAndAnswered();
    void aWindowOfOursActsOnNoKeyTypedElsewhere_data();
    void aWindowOfOursActsOnNoKeyTypedElsewhere();
    void theKeyboardGoesBackWhereTheUserIs_data();
    void theKeyboardGoesBackWhereTheUserIs();

private:
    std::unique_ptr<QuillstemTest::WindowManager> m_windowManager;
};

using QuillstemTest::aTrayInTheCorner;
using QuillstemTest::besideThePanel;
using QuillstemTest::centreOfButton;
using QuillstemTest::HeldBuildsApplication;
using QuillstemTest::keysOf;
using QuillstemTest::OtherProgram;
using QuillstemTest::textCentre;
using QuillstemTest::type;
using QuillstemTest::whereTheKeyboardIs;
using QuillstemTest::windowOf;

namespace {

enum class Road {
    // The status item clicked, with the failed panel of an earlier run up, for a project not
    // trusted; its question answered by a click on a button.
    statusItemBuildAndRun,
    statusItemCancel,
    // The global shortcut pressed with nothing it can run.
    shortcutNoConfiguration,
    shortcutBeforeTheWalkthrough,
    shortcutSimulatorDeleted,
};

// What becomes of a pending question before the user asks for it again.
enum class WhileItWaits {
    // The user clicks into another window, which comes above it.
    goesBehind,
    // The user minimizes it, and clicks into another window.
    minimized,
    // An agent starts a run over the command socket, which builds while the question waits.
    anAgentsRunBuilds,
};

// How the user asks for a pending question deliberately.
enum class AskedAgain {
    statusItem,
    // A click on the status item's icon in the desktop's tray, where Qt itself lets no click
    // through to a window that a modal window blocks.
    statusItemInTheTray,
    // Its menu button there, which opens no menu while the question blocks it.
    statusItemsMenuInTheTray,
    shortcut,
};

// What waits for the user while they type in another program.
enum class Waiting {
    // The trust question of the global shortcut's run.
    shortcutsQuestion,
    // The configuration window of the shortcut's run that could not start (its simulator gone).
    shortcutsConfigurationWindow,
    // The configuration window of a run that could not start, which the status item's click
    // opened with the keyboard and a second click found up and uncovered; the user went back to
    // the terminal.
    configurationWindowClickedTwice,
    // Opened by the user and left open behind the terminal; the shortcut's run that cannot
    // start raises it.
    configurationWindowLeftOpen,
    walkthroughLeftOpen,
};

// What the user does before typing on for the terminal.
enum class Meanwhile {
    nothing,
    // Goes to another workspace, asks for what waits there the deliberate way and comes back.
    shortcutOnAnotherWorkspace,
    statusItemOnAnotherWorkspace,
    // Goes to another workspace and back: what waits is shown again.
    anotherWorkspaceAndBack,
    // Drags another window across ours and back.
    aWindowMovedAcross,
    // Presses another button than the first on the status item's icon in the tray.
    otherButtonOnTheTrayIcon,
};

// The run's panel as the user's question comes.
enum class PanelUp { none, failed, building };

// What asked the user a question.
enum class Asked { nothing, byTheStatusItem, byTheShortcut, byTryAgain };

// Where the user goes before answering.
enum class UserGoes {
    // The terminal they were in closes or is minimized; another terminal stays open.
    terminalCloses,
    terminalMinimized,
    // They click into another terminal and type there.
    intoAnotherTerminal,
    // The same, and the first terminal closes, a new window of another program taking its id.
    intoAnotherTerminalItsIdReused,
    // They click into the terminal, type, and click the question's text to come back.
    toTheTerminalAndBack,
};

// How they answer: a click on Cancel, or a click on the question, then Escape.
enum class Answer { cancel, clickThenEscape };

// Whether every key another program got was typed for it, in the order typed: a key typed for
// it reached it or no window at all.
bool arrivedInOrder(const QList<xcb_keycode_t> &received, const QList<xcb_keycode_t> &typed)
{
    qsizetype next = 0;
    for (const xcb_keycode_t key : received) {
        while (next < typed.size() && typed.at(next) != key)
            ++next;
        if (next == typed.size())
            return false;
        ++next;
    }
    return true;
}

QString describeKeys(const QList<xcb_keycode_t> &received, const QList<xcb_keycode_t> &typed)
{
    const auto codes = [](const QList<xcb_keycode_t> &keys) {
        QStringList each;
        for (const xcb_keycode_t key : keys)
            each.append(QString::number(key));
        return each.join(u' ');
    };
    return QStringLiteral("got [%1] of [%2]").arg(codes(received), codes(typed));
}

} // namespace

void TestKeyboardRoads::initTestCase()
{
    m_windowManager = std::make_unique<QuillstemTest::WindowManager>();
    const QString failure = m_windowManager->start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestKeyboardRoads::cleanup()
{
    // What a row's windows left to do as they went (the keyboard handed back once a window has
    // closed) is done before the next row: X ids freed by its windows are taken again by the
    // next row's, which a late hand-back would otherwise reach.
    QVERIFY(m_windowManager->roundTrip());
}

void TestKeyboardRoads::cleanupTestCase()
{
    m_windowManager.reset();
}

void TestKeyboardRoads::keysTypedOnReachTheOtherProgram_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("typed"); // once the road's window is up
    QTest::addColumn<QString>("typedPastTheRun"); // once the run it started has ended

    const QString shellLines = u"ls -la\rmake test\r"_qs;
    QTest::newRow("the status item's question, Build and Run, the failed panel up")
            << Road::statusItemBuildAndRun << shellLines << u" \r\r"_qs;
    QTest::newRow("the status item's question, Cancel, the failed panel up")
            << Road::statusItemCancel << shellLines << u" \r\r"_qs;
    const QString completion = u"git ch\t\t\tiphone\r \r"_qs;
    QTest::newRow("the global shortcut's run with no configuration")
            << Road::shortcutNoConfiguration << completion << QString();
    QTest::newRow("the global shortcut's run before the walkthrough was done")
            << Road::shortcutBeforeTheWalkthrough << completion << QString();
    QTest::newRow("the global shortcut's run, its simulator deleted in this session")
            << Road::shortcutSimulatorDeleted << completion << QString();
}

void TestKeyboardRoads::keysTypedOnReachTheOtherProgram()
{
    QFETCH(Road, road);
    QFETCH(QString, typed);
    QFETCH(QString, typedPastTheRun);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    HeldBuildsApplication application;
    QVERIFY(application.run && application.configurationWindow);
    const auto letTheRunsEnd = qScopeGuard([&] { application.letTheRunsEnd(); });
    const bool fromTheStatusItem
            = road == Road::statusItemBuildAndRun || road == Road::statusItemCancel;
    if (fromTheStatusItem) {
        QVERIFY(application.failOnce(windowManager));
        // The user has had the project's trust reset since.
        application.distrust();
    }
    ConfigurationStore *store = application.coordinator->configurationStore();
    const std::optional<RunnerConfiguration> active = store->activeConfiguration();
    QVERIFY(active);
    const RunnerConfiguration app = *active;
    if (road == Road::shortcutNoConfiguration || road == Road::shortcutBeforeTheWalkthrough)
        store->removeConfiguration(app.id);
    if (road == Road::shortcutBeforeTheWalkthrough)
        application.fixture.defaults.remove(QuillstemPreferences::hasCompletedOnboardingKey);
    if (road == Road::shortcutSimulatorDeleted)
        QVERIFY(store->invalidateSimulatorDestination(
                app.destination.identifier, SimulatorDestinationInvalidationKind::deleted));
    QCOMPARE(application.fixture.preferences.hasCompletedOnboarding(),
             road != Road::shortcutBeforeTheWalkthrough);
    const QString storedBefore = application.stored();
    const qsizetype buildsBefore = application.fixture.build->builds.size();
    const QList<QWidget *> upBefore = application.windowsUp(application.run->window());

    OtherProgram other(besideThePanel());
    KeyboardClient keyboard;
    QList<xcb_keycode_t> typedThere;
    QVERIFY(windowManager.roundTrip()
            && QuillstemTest::waitUntil([&] { return windowManager.isMapped(other.window()); }));
    QVERIFY(other.takeKeyboard(OtherProgram::Activation::click)
            && windowManager.userIsIn(other.window()));
    type(keyboard, u"make "_qs);
    typedThere += keysOf(keyboard, u"make "_qs);

    // What the user saw of the status item's question before their click answered it.
    struct Question
    {
        bool tookTheKeyboard = false;
        bool aboveThePanel = false;
        bool notThePanels = false;
        QString state;
    } question;
    application.lookAtTheQuestion = [&](QMessageBox *box) {
        const auto up = [&] {
            return box->isVisible() && windowManager.isMapped(windowOf(box))
                    && windowManager.activeWindow() == windowOf(box)
                    && QApplication::activeWindow() == box;
        };
        question.tookTheKeyboard = windowManager.roundTrip() && QuillstemTest::waitUntil(up);
        question.aboveThePanel = application.run->window()->windowHandle()
                && windowManager.isAbove(windowOf(box), windowOf(application.run->window()));
        question.notThePanels = box->windowHandle()->transientParent() == nullptr;
        question.state = whereTheKeyboardIs(windowManager);
        // The user clicks a button.
        const QString title
                = road == Road::statusItemBuildAndRun ? u"Build and Run"_qs : u"Cancel"_qs;
        if (const std::optional<QPoint> centre = centreOfButton(windowManager, box, title))
            keyboard.click(centre->x(), centre->y());
        else
            box->reject();
    };

    QWidget *unprompted = nullptr;
    if (fromTheStatusItem) {
        application.coordinator->statusItemController()->handlePress(
                StatusItemController::Press::primary);
        QVERIFY(QuillstemTest::waitUntil([&] { return application.answers.size() == 1; }));
        QVERIFY2(question.tookTheKeyboard, qPrintable(question.state));
        QVERIFY(question.aboveThePanel);
        QVERIFY(question.notThePanels);
        const int expected = road == Road::statusItemBuildAndRun ? ModalAlertResponse::firstButton
                                                                 : ModalAlertResponse::secondButton;
        QCOMPARE(application.answers.constFirst(), expected);
        // The user types on once the keyboard is back in their window: a key typed before the
        // window manager has dealt with the question's going reaches no window, on any desktop
        // and whatever we ask of it, and no person is that fast.
        QVERIFY2(QuillstemTest::waitUntil([&] { return other.hasKeyboard(); }),
                 qPrintable(whereTheKeyboardIs(windowManager)));
    } else {
        // The user presses the global shortcut and goes on typing at once.
        keyboard.chord(XK_k);
        typedThere += {keyboard.code(XK_Control_L), keyboard.code(XK_Shift_L)};
        if (road == Road::shortcutBeforeTheWalkthrough) {
            const auto onboarding = std::dynamic_pointer_cast<OnboardingWindowController>(
                    application.coordinator->window(AppWindows::onboarding));
            QVERIFY(onboarding);
            unprompted = onboarding->window();
        } else {
            unprompted = application.configurationWindow->window();
        }
        QVERIFY(unprompted);
    }
    type(keyboard, typed);
    typedThere += keysOf(keyboard, typed);
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(QuillstemTest::waitUntil([&] { return other.keysReceived() == typedThere; }),
             qPrintable(QStringLiteral("the other program got %1 keys of %2; %3")
                                .arg(other.keysReceived().size())
                                .arg(typedThere.size())
                                .arg(whereTheKeyboardIs(windowManager))));
    QVERIFY2(other.hasKeyboard() && QApplication::activeWindow() == nullptr,
             qPrintable(whereTheKeyboardIs(windowManager)));

    if (unprompted) {
        // It came above the program the user types in, without the keyboard, and asks to be seen.
        const xcb_window_t window = windowOf(unprompted);
        QVERIFY2(QuillstemTest::waitUntil([&] {
                     return unprompted->isVisible() && windowManager.isMapped(window)
                             && windowManager.isAbove(window, other.window())
                             && windowManager.demandsAttention(window)
                             && windowManager.isUrgent(window);
                 }),
                 qPrintable(QStringLiteral("mapped %1, above %2, demands attention %3, urgent %4")
                                    .arg(windowManager.isMapped(window))
                                    .arg(windowManager.isAbove(window, other.window()))
                                    .arg(windowManager.demandsAttention(window))
                                    .arg(windowManager.isUrgent(window))));
    }
    if (road == Road::statusItemBuildAndRun) {
        // The run the click asked for builds until let fail; the user types on past its end.
        QVERIFY(QuillstemTest::waitUntil(
                [&] { return application.fixture.build->gate.isWaiting(); }));
        application.fixture.build->gate.open();
        QVERIFY(QuillstemTest::waitUntil([&] {
            return application.run->model()->activity().kind() == RunnerActivity::Kind::failed;
        }));
    }
    if (!typedPastTheRun.isEmpty()) {
        type(keyboard, typedPastTheRun);
        typedThere += keysOf(keyboard, typedPastTheRun);
        QVERIFY(windowManager.roundTrip());
        QVERIFY2(QuillstemTest::waitUntil([&] { return other.keysReceived() == typedThere; }),
                 qPrintable(whereTheKeyboardIs(windowManager)));
    }

    // Whatever of it reached us has been handled: nothing started, stopped, stored or opened.
    QVERIFY(windowManager.roundTrip());
    QVERIFY(other.hasKeyboard());
    QCOMPARE(application.fixture.build->builds.size(),
             buildsBefore + (road == Road::statusItemBuildAndRun ? 1 : 0));
    QCOMPARE(application.questions, fromTheStatusItem ? 1 : 0);
    QVERIFY(!application.trusted());
    QVERIFY(!application.run->model()->activity().isBusy());
    if (fromTheStatusItem) {
        // The failure is the build's, not a stop.
        QCOMPARE(application.run->model()->activity().kind(), RunnerActivity::Kind::failed);
        QVERIFY(application.run->window()->isVisible());
    }
    QCOMPARE(application.stored(), storedBefore);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QList<QWidget *> expectedUp = upBefore;
    if (unprompted && !expectedUp.contains(unprompted))
        expectedUp.append(unprompted);
    QList<QWidget *> up = application.windowsUp(application.run->window());
    std::sort(up.begin(), up.end());
    std::sort(expectedUp.begin(), expectedUp.end());
    QCOMPARE(up, expectedUp);
}

void TestKeyboardRoads::aPendingQuestionCanBeFoundAndAnswered_data()
{
    QTest::addColumn<WhileItWaits>("whileItWaits");
    QTest::addColumn<AskedAgain>("askedAgain");

    QTest::newRow("the status item's click") << WhileItWaits::goesBehind << AskedAgain::statusItem;
    QTest::newRow("a click on the status item in the tray")
            << WhileItWaits::goesBehind << AskedAgain::statusItemInTheTray;
    QTest::newRow("the global shortcut pressed again")
            << WhileItWaits::goesBehind << AskedAgain::shortcut;
    QTest::newRow("minimized, then the status item's click")
            << WhileItWaits::minimized << AskedAgain::statusItem;
    QTest::newRow("minimized, then a click on the status item in the tray")
            << WhileItWaits::minimized << AskedAgain::statusItemInTheTray;
    QTest::newRow("minimized, then the global shortcut pressed again")
            << WhileItWaits::minimized << AskedAgain::shortcut;
    QTest::newRow("behind another window, then the status item's menu button in the tray")
            << WhileItWaits::goesBehind << AskedAgain::statusItemsMenuInTheTray;
    // The shortcut asks for the question, whoever's run is in progress: it stops nothing.
    QTest::newRow("an agent's run building, then the global shortcut pressed again")
            << WhileItWaits::anAgentsRunBuilds << AskedAgain::shortcut;
}

void TestKeyboardRoads::aPendingQuestionCanBeFoundAndAnswered()
{
    QFETCH(WhileItWaits, whileItWaits);
    QFETCH(AskedAgain, askedAgain);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    // The desktop's tray, in the top right corner, before the application starts.
    const bool inTheTray = askedAgain == AskedAgain::statusItemInTheTray
            || askedAgain == AskedAgain::statusItemsMenuInTheTray;
    std::unique_ptr<QuillstemTest::SystemTray> tray;
    if (inTheTray) {
        tray = aTrayInTheCorner();
        QVERIFY(tray);
    }
    HeldBuildsApplication application(inTheTray);
    QVERIFY(application.run);
    if (inTheTray) {
        QVERIFY(application.coordinator->statusItemController()->statusItem());
        QVERIFY(tray->waitForIcon());
    }
    const auto letTheRunsEnd = qScopeGuard([&] { application.letTheRunsEnd(); });
    // A terminal where the user types, and a large window of the same program over the screen.
    OtherProgram terminal(besideThePanel());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    OtherProgram large(area.adjusted(40, 40, -40, -40));
    KeyboardClient keyboard;
    QList<xcb_keycode_t> typedInLarge;
    QVERIFY(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                return windowManager.isMapped(terminal.window())
                        && windowManager.isMapped(large.window());
            }));
    QVERIFY(terminal.takeKeyboard(OtherProgram::Activation::taskSwitcher)
            && windowManager.userIsIn(terminal.window()));

    struct Seen
    {
        bool askedForAttention = false;
        bool keyboardStayed = false;
        bool minimized = true;
        bool wentBehind = false;
        bool agentsRunBuilds = true;
        bool cameForward = false;
        QString state;
    } seen;
    application.lookAtTheQuestion = [&](QMessageBox *box) {
        const xcb_window_t window = windowOf(box);
        const auto describe = [&] {
            return QStringLiteral("mapped %1, demands attention %2, urgent %3, above the large "
                                  "window %4; %5")
                    .arg(windowManager.isMapped(window))
                    .arg(windowManager.demandsAttention(window))
                    .arg(windowManager.isUrgent(window))
                    .arg(windowManager.isAbove(window, large.window()))
                    .arg(whereTheKeyboardIs(windowManager));
        };
        seen.askedForAttention = windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                                     return windowManager.isMapped(window)
                                             && windowManager.demandsAttention(window)
                                             && windowManager.isUrgent(window);
                                 });
        seen.keyboardStayed = terminal.hasKeyboard();
        if (whileItWaits == WhileItWaits::minimized) {
            windowManager.minimize(window);
            seen.minimized = windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                                 return windowManager.isMinimized(window)
                                         && !windowManager.isMapped(window);
                             });
        }
        // The user clicks into the large window, away from the question, which goes behind it.
        const QPoint away = area.bottomLeft() + QPoint(60, -60);
        keyboard.click(away.x(), away.y());
        keyboard.sync();
        seen.wentBehind = windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                              return large.hasKeyboard()
                                      && (whileItWaits == WhileItWaits::minimized
                                          || windowManager.isAbove(large.window(), window));
                          })
                && windowManager.userIsIn(large.window());
        if (whileItWaits == WhileItWaits::anAgentsRunBuilds) {
            const auto started = application.coordinator->runCoordinator()->start(
                    ConfigurationFixtures::configuration("App"),
                    RunnerWorkflowKind::run,
                    ExecutionMode::run,
                    RunnerOperationOrigin::commandLine,
                    true);
            seen.agentsRunBuilds = started && QuillstemTest::waitUntil([&] {
                                       return application.fixture.build->gate.isWaiting();
                                   });
            // The command-line run's panel comes up, without the keyboard.
            seen.agentsRunBuilds = seen.agentsRunBuilds && windowManager.roundTrip()
                    && windowManager.userIsIn(large.window());
        }
        seen.state = describe();
        // Then asks for it deliberately.
        if (askedAgain == AskedAgain::statusItem) {
            application.coordinator->statusItemController()->handlePress(
                    StatusItemController::Press::primary);
        } else if (inTheTray) {
            const QPoint icon = tray->iconCentre();
            keyboard.click(
                    icon.x(), icon.y(), askedAgain == AskedAgain::statusItemsMenuInTheTray ? 3 : 1);
            keyboard.sync();
        } else {
            keyboard.chord(XK_k);
            typedInLarge += {keyboard.code(XK_Control_L), keyboard.code(XK_Shift_L)};
        }
        seen.cameForward = windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                               return windowManager.activeWindow() == window
                                       && QApplication::activeWindow() == box
                                       && windowManager.isMapped(window)
                                       && !windowManager.isMinimized(window)
                                       && windowManager.isAbove(window, large.window());
                           });
        if (!seen.cameForward) {
            seen.state += u" | then: "_qs + describe();
            box->reject();
            return;
        }
        // Escape answers it from the keyboard alone.
        keyboard.tap(XK_Escape);
        keyboard.sync();
    };

    // The shortcut, pressed in the terminal.
    keyboard.chord(XK_k);
    QVERIFY(QuillstemTest::waitUntil([&] { return application.answers.size() == 1; }));
    QVERIFY2(seen.askedForAttention, qPrintable(seen.state));
    QVERIFY2(seen.keyboardStayed, qPrintable(seen.state));
    QVERIFY2(seen.minimized, qPrintable(seen.state));
    QVERIFY2(seen.wentBehind, qPrintable(seen.state));
    QVERIFY2(seen.agentsRunBuilds, qPrintable(seen.state));
    // Asked for again, the question came above with the keyboard, and the agent's run builds
    // on: a press of the shortcut is not a Stop while a question of ours waits.
    QCOMPARE(application.fixture.build->stopRequests, 0);
    QVERIFY2(seen.cameForward, qPrintable(seen.state));
    QCOMPARE(application.answers.constFirst(), ModalAlertResponse::secondButton);
    QCOMPARE(application.questions, 1);

    // Answered, the keyboard is back in the window the user asked from, and goes on there.
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 return large.hasKeyboard() && QApplication::activeWindow() == nullptr;
             }),
             qPrintable(whereTheKeyboardIs(windowManager)));
    type(keyboard, u"pwd\r"_qs);
    typedInLarge += keysOf(keyboard, u"pwd\r"_qs);
    QVERIFY(QuillstemTest::waitUntil([&] { return large.keysReceived() == typedInLarge; }));
    const bool agentsRun = whileItWaits == WhileItWaits::anAgentsRunBuilds;
    QCOMPARE(application.fixture.build->builds.size(), agentsRun ? 1 : 0);
    QCOMPARE(application.coordinator->runCoordinator()->activity().isBusy(), agentsRun);
    QVERIFY(!application.trusted());
}

void TestKeyboardRoads::aWindowOfOursActsOnNoKeyTypedElsewhere_data()
{
    QTest::addColumn<Waiting>("waiting");
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<int>("button"); // pressed on the tray's icon
    QTest::addColumn<QString>("typed"); // for the terminal, at a person's pace

    const QString shellLine = u"ls\r"_qs;
    const QString completion = u"git ch\t\t\tiphone\r"_qs;
    QTest::newRow("the shortcut's question; the shortcut pressed again on another workspace")
            << Waiting::shortcutsQuestion << Meanwhile::shortcutOnAnotherWorkspace << 0
            << shellLine;
    QTest::newRow("the shortcut's question; the status item clicked on another workspace")
            << Waiting::shortcutsQuestion << Meanwhile::statusItemOnAnotherWorkspace << 0
            << shellLine;
    QTest::newRow("the shortcut's configuration window; the shortcut pressed again on another "
                  "workspace")
            << Waiting::shortcutsConfigurationWindow << Meanwhile::shortcutOnAnotherWorkspace << 0
            << completion;
    QTest::newRow("the shortcut's configuration window; the status item clicked on another "
                  "workspace")
            << Waiting::shortcutsConfigurationWindow << Meanwhile::statusItemOnAnotherWorkspace << 0
            << completion;
    QTest::newRow("the configuration window the status item opened, clicked twice; a desktop "
                  "switch")
            << Waiting::configurationWindowClickedTwice << Meanwhile::anotherWorkspaceAndBack << 0
            << completion;
    QTest::newRow("the configuration window the status item opened, clicked twice; a window "
                  "moved across it")
            << Waiting::configurationWindowClickedTwice << Meanwhile::aWindowMovedAcross << 0
            << completion;
    // The right button is the status item's menu: while the question blocks it, it brings the
    // question forward (aPendingQuestionCanBeFoundAndAnswered).
    for (const int button : {2, 4, 5}) {
        const QString names[] = {u"the middle button"_qs,
                                 u"the right button"_qs,
                                 u"a wheel step up"_qs,
                                 u"a wheel step down"_qs};
        QTest::addRow("the shortcut's question; %s on the status item's icon",
                      qPrintable(names[button - 2]))
                << Waiting::shortcutsQuestion << Meanwhile::otherButtonOnTheTrayIcon << button
                << shellLine;
    }
    // Some window managers (xfwm4) give the keyboard to a window that raises itself.
    QTest::newRow("the configuration window left open behind the terminal, raised by the "
                  "shortcut's run")
            << Waiting::configurationWindowLeftOpen << Meanwhile::nothing << 0 << completion;
    QTest::newRow("the walkthrough left open behind the terminal, raised by the shortcut's run")
            << Waiting::walkthroughLeftOpen << Meanwhile::nothing << 0 << u"ls\r \r"_qs;
}

void TestKeyboardRoads::aWindowOfOursActsOnNoKeyTypedElsewhere()
{
    QFETCH(Waiting, waiting);
    QFETCH(Meanwhile, meanwhile);
    QFETCH(int, button);
    QFETCH(QString, typed);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    const bool inTheTray = meanwhile == Meanwhile::otherButtonOnTheTrayIcon;
    std::unique_ptr<QuillstemTest::SystemTray> tray;
    if (inTheTray) {
        tray = aTrayInTheCorner();
        QVERIFY(tray);
    }
    HeldBuildsApplication application(inTheTray);
    QVERIFY(application.run && application.configurationWindow);
    if (inTheTray)
        QVERIFY(application.coordinator->statusItemController()->statusItem()
                && tray->waitForIcon());
    const auto letTheRunsEnd = qScopeGuard([&] { application.letTheRunsEnd(); });
    // The rows after this one start on the first workspace, whatever became of this one.
    const auto backToTheFirstWorkspace
            = qScopeGuard([&] { (void)windowManager.switchToWorkspace(0); });
    ConfigurationStore *store = application.coordinator->configurationStore();
    const std::optional<RunnerConfiguration> active = store->activeConfiguration();
    QVERIFY(active);
    const bool question = waiting == Waiting::shortcutsQuestion;
    const bool walkthrough = waiting == Waiting::walkthroughLeftOpen;
    if (walkthrough) {
        store->removeConfiguration(active->id);
        application.fixture.defaults.remove(QuillstemPreferences::hasCompletedOnboardingKey);
    } else if (!question) {
        QVERIFY(store->invalidateSimulatorDestination(
                active->destination.identifier, SimulatorDestinationInvalidationKind::deleted));
    }
    QWidget *window = application.configurationWindow->window();
    if (walkthrough) {
        const auto onboarding = std::dynamic_pointer_cast<OnboardingWindowController>(
                application.coordinator->window(AppWindows::onboarding));
        QVERIFY(onboarding);
        window = onboarding->window();
    }
    QVERIFY(window);

    OtherProgram terminal(besideThePanel());
    // Another program's window, moved across ours by the user and back.
    OtherProgram passing(QRect(besideThePanel().topLeft() + QPoint(0, 200), QSize(240, 160)));
    KeyboardClient keyboard;
    QVERIFY(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                return windowManager.isMapped(terminal.window())
                        && windowManager.isMapped(passing.window());
            }));
    // The window left open: the user opened it, then went back to the terminal.
    if (waiting == Waiting::configurationWindowLeftOpen || walkthrough) {
        if (walkthrough)
            application.coordinator->replayOnboarding();
        else
            application.coordinator->showConfigurationWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    QVERIFY(terminal.takeKeyboard(OtherProgram::Activation::click)
            && windowManager.userIsIn(terminal.window()));
    const HeldBuildsApplication::Effects before = application.effects();
    QList<xcb_keycode_t> typedThere;
    // What the desktop was like as the user typed on, and what could not be arranged.
    QString state;
    QString notArranged;
    QString oursWithTheKeyboard;

    // What the user does once what waits is up, then the keys they type on.
    const auto userGoesOn = [&](QWidget *up) {
        const auto isUp = [&] {
            return up->isVisible() && up->windowHandle() && windowManager.isMapped(windowOf(up));
        };
        if (meanwhile != Meanwhile::nothing
            && !(windowManager.roundTrip() && QuillstemTest::waitUntil(isUp))) {
            notArranged = u"it never came up"_qs;
            return;
        }
        switch (meanwhile) {
        case Meanwhile::shortcutOnAnotherWorkspace:
        case Meanwhile::statusItemOnAnotherWorkspace:
            if (!windowManager.switchToWorkspace(1)) {
                notArranged = u"no second workspace"_qs;
                return;
            }
            if (meanwhile == Meanwhile::shortcutOnAnotherWorkspace)
                keyboard.chord(XK_k);
            else
                application.coordinator->statusItemController()->handlePress(
                        StatusItemController::Press::primary);
            // Asked for there, it comes there with the keyboard, or keeps waiting.
            (void)windowManager.roundTrip();
            state = QStringLiteral("asked for on workspace 1: ours active %1, it lies on "
                                   "workspace %2; ")
                            .arg(QApplication::activeWindow() == up)
                            .arg(windowManager.workspaceOf(windowOf(up)));
            if (!windowManager.switchToWorkspace(0)) {
                notArranged = u"the first workspace never came back"_qs;
                return;
            }
            break;
        case Meanwhile::anotherWorkspaceAndBack:
            if (!windowManager.switchToWorkspace(1) || !windowManager.switchToWorkspace(0)) {
                notArranged = u"no second workspace"_qs;
                return;
            }
            break;
        case Meanwhile::aWindowMovedAcross:
            passing.moveInFront(up->frameGeometry().center());
            if (!(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                      return windowManager.isAbove(passing.window(), windowOf(up));
                  }))) {
                notArranged = u"the other window never came across ours"_qs;
                return;
            }
            passing.moveInFront(besideThePanel().topLeft() + QPoint(0, 200));
            (void)windowManager.roundTrip();
            break;
        case Meanwhile::otherButtonOnTheTrayIcon: {
            const QPoint icon = tray->iconCentre();
            keyboard.click(icon.x(), icon.y(), quint8(button));
            (void)windowManager.roundTrip();
            break;
        }
        case Meanwhile::nothing:
            break;
        }
        QuillstemTest::typeAtAPersonsPace(keyboard, typed);
        typedThere += keysOf(keyboard, typed);
        (void)windowManager.roundTrip();
        if (const QWindow *ours = windowManager.ourWindowWithTheKeyboard())
            oursWithTheKeyboard = ours->objectName();
        state += whereTheKeyboardIs(windowManager);
    };

    QMessageBox *asked = nullptr;
    application.lookAtTheQuestion = [&](QMessageBox *box) {
        if (std::exchange(asked, box)) {
            box->reject();
            return;
        }
        userGoesOn(box);
        // The key assertions are made once it is gone; the user answers it now.
        state += QStringLiteral(", the question still up %1").arg(box->isVisible());
        box->reject();
    };
    if (waiting == Waiting::configurationWindowClickedTwice) {
        // The status item clicked: the window comes with the keyboard; clicked again while up
        // and uncovered, then the user goes back to the terminal.
        StatusItemController *statusItem = application.coordinator->statusItemController();
        statusItem->handlePress(StatusItemController::Press::primary);
        QVERIFY(QTest::qWaitForWindowActive(window));
        statusItem->handlePress(StatusItemController::Press::primary);
        QVERIFY(windowManager.roundTrip());
        QVERIFY2(terminal.takeKeyboard(OtherProgram::Activation::click),
                 qPrintable(terminal.whyNot() + u"; "_qs + whereTheKeyboardIs(windowManager)));
        userGoesOn(window);
    } else {
        // The shortcut, pressed in the terminal.
        keyboard.chord(XK_k);
        typedThere += {keyboard.code(XK_Control_L), keyboard.code(XK_Shift_L)};
        if (question)
            QVERIFY(QuillstemTest::waitUntil([&] { return application.answers.size() == 1; }));
        else
            userGoesOn(window);
    }

    QVERIFY2(notArranged.isEmpty(), qPrintable(notArranged + u"; "_qs + state));
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(arrivedInOrder(terminal.keysReceived(), typedThere),
             qPrintable(describeKeys(terminal.keysReceived(), typedThere) + u"; "_qs + state));
    // No window of ours had the keyboard once the user had typed, and none acted on a key.
    QVERIFY2(oursWithTheKeyboard.isEmpty(),
             qPrintable(oursWithTheKeyboard + u" has the keyboard; "_qs + state));
    const HeldBuildsApplication::Effects after = application.effects();
    QVERIFY2(after == before,
             qPrintable(u"before: "_qs + before.describe() + u"\nafter: "_qs + after.describe()
                        + u"\n"_qs + state));
    QCOMPARE(application.questions, question ? 1 : 0);
    if (question)
        QCOMPARE(application.answers, QList<int>{ModalAlertResponse::secondButton});
}

void TestKeyboardRoads::theKeyboardGoesBackWhereTheUserIs_data()
{
    QTest::addColumn<PanelUp>("panel");
    QTest::addColumn<Asked>("asked");
    QTest::addColumn<UserGoes>("userGoes");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("typed"); // once answered, for the terminal the user is in now

    const QString returns = u"\r\r\r"_qs;
    QTest::newRow("our question over the failed panel; the terminal the user was in closes")
            << PanelUp::failed << Asked::byTheStatusItem << UserGoes::terminalCloses
            << Answer::cancel << returns;
    QTest::newRow("our question over the failed panel; the terminal the user was in is minimized")
            << PanelUp::failed << Asked::byTheStatusItem << UserGoes::terminalMinimized
            << Answer::cancel << returns;
    QTest::newRow("the shortcut's question over the failed panel; the terminal the user was in "
                  "closes")
            << PanelUp::failed << Asked::byTheShortcut << UserGoes::terminalCloses << Answer::cancel
            << returns;
    QTest::newRow("no question, the failed panel up; the terminal the user was in closes")
            << PanelUp::failed << Asked::nothing << UserGoes::terminalCloses << Answer::cancel
            << returns;
    QTest::newRow("no question, a run building; the terminal the user was in closes")
            << PanelUp::building << Asked::nothing << UserGoes::terminalCloses << Answer::cancel
            << u" "_qs;
    QTest::newRow("our question; the user clicked into another terminal and typed, then Cancel")
            << PanelUp::none << Asked::byTheStatusItem << UserGoes::intoAnotherTerminal
            << Answer::cancel << u"ls\r"_qs;
    QTest::newRow("our question; the user clicked into another terminal and typed, then a click "
                  "on the question and Escape")
            << PanelUp::none << Asked::byTheStatusItem << UserGoes::intoAnotherTerminal
            << Answer::clickThenEscape << u"ls\r"_qs;
    QTest::newRow("the shortcut's question; the user clicked into another terminal and typed, "
                  "then Cancel")
            << PanelUp::none << Asked::byTheShortcut << UserGoes::intoAnotherTerminal
            << Answer::cancel << u"ls\r"_qs;
    QTest::newRow("our question; the user went into another terminal, the first closed and a "
                  "new window took its id")
            << PanelUp::none << Asked::byTheStatusItem << UserGoes::intoAnotherTerminalItsIdReused
            << Answer::cancel << u"ls\r"_qs;
    QTest::newRow("Try Again's question; the user went to the terminal, came back and clicked "
                  "Cancel")
            << PanelUp::failed << Asked::byTryAgain << UserGoes::toTheTerminalAndBack
            << Answer::cancel << returns;
}

void TestKeyboardRoads::theKeyboardGoesBackWhereTheUserIs()
{
    QFETCH(PanelUp, panel);
    QFETCH(Asked, asked);
    QFETCH(UserGoes, userGoes);
    QFETCH(Answer, answer);
    QFETCH(QString, typed);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    HeldBuildsApplication application;
    QVERIFY(application.run);
    const auto letTheRunsEnd = qScopeGuard([&] { application.letTheRunsEnd(); });

    // The terminal the user types in, and another one beside it; then the run's panel comes
    // up, which a window manager puts next after the terminal in its order of windows to focus.
    OtherProgram terminal(besideThePanel());
    OtherProgram another(besideThePanel().translated(0, 200));
    KeyboardClient keyboard;
    QVERIFY(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                return windowManager.isMapped(terminal.window())
                        && windowManager.isMapped(another.window());
            }));
    QVERIFY(terminal.takeKeyboard(OtherProgram::Activation::click)
            && windowManager.userIsIn(terminal.window()));
    if (panel == PanelUp::failed) {
        QVERIFY(application.failOnce(windowManager));
        // The user has had the project's trust reset since.
        application.distrust();
    } else if (panel == PanelUp::building) {
        QVERIFY(application.startBuilding());
    }
    QWidget *panelWindow = application.run->window();
    QVERIFY(windowManager.roundTrip() && terminal.hasKeyboard());
    const HeldBuildsApplication::Effects before = application.effects();
    // Where the user types once they have answered, and what they typed there.
    const bool backToTheTerminal = userGoes == UserGoes::toTheTerminalAndBack;
    OtherProgram &typingIn = backToTheTerminal ? terminal : another;
    QList<xcb_keycode_t> typedThere;
    // What the terminal the user left had got by then, and how often it had the keyboard.
    std::optional<std::pair<qsizetype, int>> leftBehind;
    QString notArranged;

    const auto userGoesElsewhere = [&](QMessageBox *box) {
        switch (userGoes) {
        case UserGoes::terminalCloses:
            terminal.close();
            break;
        case UserGoes::terminalMinimized:
            windowManager.minimize(terminal.window());
            break;
        case UserGoes::intoAnotherTerminal:
        case UserGoes::intoAnotherTerminalItsIdReused:
            if (!another.takeKeyboard(OtherProgram::Activation::click)) {
                notArranged = u"the other terminal never got the keyboard: "_qs + another.whyNot();
                return;
            }
            QuillstemTest::typeAtAPersonsPace(keyboard, u"cd src"_qs);
            typedThere += keysOf(keyboard, u"cd src"_qs);
            leftBehind = {terminal.keysReceived().size(), terminal.timesGivenTheKeyboard()};
            if (userGoes == UserGoes::intoAnotherTerminalItsIdReused) {
                terminal.close();
                if (!windowManager.roundTrip() || !terminal.reopenWithTheSameId()) {
                    notArranged = u"no new window with the closed one's id"_qs;
                    return;
                }
                leftBehind = {0, 0};
            }
            break;
        case UserGoes::toTheTerminalAndBack: {
            if (!terminal.takeKeyboard(OtherProgram::Activation::click)) {
                notArranged = u"the terminal never got the keyboard: "_qs + terminal.whyNot();
                return;
            }
            QuillstemTest::typeAtAPersonsPace(keyboard, u"pwd"_qs);
            typedThere += keysOf(keyboard, u"pwd"_qs);
            // Back in the question, by a click on its text.
            QuillstemTest::clickAtAPersonsPace(keyboard, textCentre(box));
            break;
        }
        }
        (void)windowManager.roundTrip();
    };
    const auto answerIt = [&](QMessageBox *box) {
        if (answer == Answer::clickThenEscape) {
            QuillstemTest::clickAtAPersonsPace(keyboard, textCentre(box));
            // The click gave it the keyboard, as the user sees before pressing Escape.
            if (!(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                      return QApplication::activeWindow() == box
                              && windowManager.activeWindow() == windowOf(box);
                  }))) {
                notArranged = u"a click on the question gave it no keyboard; "_qs
                        + whereTheKeyboardIs(windowManager);
                box->reject();
                return;
            }
            keyboard.tap(XK_Escape);
            keyboard.sync();
        } else if (const std::optional<QPoint> cancel
                   = centreOfButton(windowManager, box, u"Cancel"_qs)) {
            QuillstemTest::clickAtAPersonsPace(keyboard, *cancel);
        } else {
            notArranged = u"no Cancel"_qs;
            box->reject();
        }
    };
    application.lookAtTheQuestion = [&](QMessageBox *box) {
        if (application.questions > 1) {
            box->reject();
            return;
        }
        if (!(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                  return box->isVisible() && windowManager.isMapped(windowOf(box));
              }))) {
            notArranged = u"the question never came up"_qs;
            box->reject();
            return;
        }
        userGoesElsewhere(box);
        if (!notArranged.isEmpty()) {
            box->reject();
            return;
        }
        answerIt(box);
    };

    switch (asked) {
    case Asked::nothing:
        userGoesElsewhere(nullptr);
        break;
    case Asked::byTheStatusItem:
        application.coordinator->statusItemController()->handlePress(
                StatusItemController::Press::primary);
        break;
    case Asked::byTheShortcut:
        keyboard.chord(XK_k);
        break;
    case Asked::byTryAgain: {
        auto *tryAgain = panelWindow->findChild<QAbstractButton *>(u"tryAgainButton"_qs);
        QVERIFY(tryAgain && QuillstemTest::waitUntil([&] { return tryAgain->isVisible(); }));
        QuillstemTest::clickAtAPersonsPace(keyboard,
                                           tryAgain->mapToGlobal(tryAgain->rect().center()));
        break;
    }
    }
    if (asked != Asked::nothing)
        QVERIFY(QuillstemTest::waitUntil([&] { return !application.answers.isEmpty(); }));
    QVERIFY2(notArranged.isEmpty(), qPrintable(notArranged));
    // The user types on at once, for the terminal they are in.
    QuillstemTest::typeAtAPersonsPace(keyboard, typed);
    typedThere += keysOf(keyboard, typed);
    QVERIFY(windowManager.roundTrip());
    const QString state = whereTheKeyboardIs(windowManager)
            + QStringLiteral(" (the terminal 0x%1, the other 0x%2, the panel 0x%3)")
                      .arg(terminal.window(), 0, 16)
                      .arg(another.window(), 0, 16)
                      .arg(panelWindow->windowHandle() ? windowOf(panelWindow) : 0, 0, 16);

    QVERIFY2(arrivedInOrder(typingIn.keysReceived(), typedThere),
             qPrintable(describeKeys(typingIn.keysReceived(), typedThere) + u"; "_qs + state));
    if (leftBehind) {
        // The terminal the user left (or the new window with its id) got no key after they left
        // it, nor the keyboard.
        const qsizetype keys = terminal.keysReceived().size() - leftBehind->first;
        const int timesGiven = terminal.timesGivenTheKeyboard() - leftBehind->second;
        QVERIFY2(keys == 0 && timesGiven == 0,
                 qPrintable(QStringLiteral("the window the user left got %1 keys after, and the "
                                           "keyboard %2 times; ")
                                    .arg(keys)
                                    .arg(timesGiven)
                            + state));
    }
    // No window of ours has the keyboard, the failed panel included, and none acted on a key.
    QVERIFY2(windowManager.ourWindowWithTheKeyboard() == nullptr, qPrintable(state));
    const HeldBuildsApplication::Effects after = application.effects();
    QVERIFY2(after == before,
             qPrintable(u"before: "_qs + before.describe() + u"\nafter: "_qs + after.describe()
                        + u"\n"_qs + state));
    QCOMPARE(application.questions, asked == Asked::nothing ? 0 : 1);
    if (asked != Asked::nothing)
        QCOMPARE(application.answers, QList<int>{ModalAlertResponse::secondButton});
    // Where the user went, the keyboard is: the terminal they clicked into, or went back to.
    if (userGoes == UserGoes::intoAnotherTerminal
        || userGoes == UserGoes::intoAnotherTerminalItsIdReused || backToTheTerminal)
        QVERIFY2(QuillstemTest::waitUntil([&] { return typingIn.hasKeyboard(); }),
                 qPrintable(whereTheKeyboardIs(windowManager)));
}

QS_REGISTER_TEST(TestKeyboardRoads);

#include "tst_KeyboardRoads.moc"
