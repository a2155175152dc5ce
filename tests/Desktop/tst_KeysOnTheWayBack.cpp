#include "App/AppCoordinator.h"
#include "App/ModalAlertPresenter.h"
#include "App/StandardMenuActions.h"
#include "App/StatusItemController.h"
#include "GlobalShortcuts/KeyboardClient.h"
#include "HeldBuildsApplication.h"
#include "KeysInOurs.h"
#include "OnScreen.h"
#include "OtherProgram.h"
#include "StoppedClicks.h"
#include "SystemTray.h"
#include "ViewModels/Onboarding/OnboardingFlowModel.h"
#include "Views/Configuration/ConfigurationView.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWindowController.h"
#include "Views/Progress/RunProgressPanelWindow.h"
#include "WindowManager.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

// Keys the user sends to a window of ours act there once the window comes back to them: on the
// way back from a question, after the walkthrough's last Return opened the configuration window,
// in a question found again from the status item, and in windows shown again after Hide
// Quillstem. None of them reaches the terminal the user typed in before, and no key typed for
// that terminal acts in ours; a question answered, the keyboard goes back to the terminal. Under
// a real window manager (openbox), the user typing at a person's pace, read back as the X server
// holds it.
class TestKeysOnTheWayBack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void theWayBackFromTryAgainsQuestionActs_data();
    void theWayBackFromTryAgainsQuestionActs();
    void theWalkthroughsLastReturnLeavesTheKeysActing_data();
    void theWalkthroughsLastReturnLeavesTheKeysActing();
    void aQuestionThatHadTheKeyboardIsFoundAgain_data();
    void aQuestionThatHadTheKeyboardIsFoundAgain();
    void hideThenShowAll_data();
    void hideThenShowAll();

private:
    std::unique_ptr<QuillstemTest::WindowManager> m_windowManager;
};

using namespace QuillstemTest;

namespace {

// How the user answers Try Again's question.
enum class AnsweredWith { escape, aClickOnCancel };

// How the user hides Quillstem.
enum class HiddenBy { menuItem, keyEquivalentInTheConfigurationWindow };

// A point on the failed panel's headline, away from its buttons: a click there answers nothing.
QPoint onThePanelsHeadline(const QWidget *panel)
{
    const auto *headline = panel->findChild<QWidget *>(u"runHeader"_qs);
    return headline ? headline->mapToGlobal(QPoint(8, 8)) : panel->geometry().topLeft();
}

} // namespace

void TestKeysOnTheWayBack::initTestCase()
{
    m_windowManager = std::make_unique<QuillstemTest::WindowManager>();
    const QString failure = m_windowManager->start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestKeysOnTheWayBack::cleanup()
{
    // What a row's windows left to do as they went is done before the next row's take their ids.
    QVERIFY(m_windowManager->roundTrip());
}

void TestKeysOnTheWayBack::cleanupTestCase()
{
    m_windowManager.reset();
}

void TestKeysOnTheWayBack::theWayBackFromTryAgainsQuestionActs_data()
{
    QTest::addColumn<AnsweredWith>("answeredWith");

    QTest::newRow("answered with Escape") << AnsweredWith::escape;
    QTest::newRow("answered by a click on Cancel") << AnsweredWith::aClickOnCancel;
}

void TestKeysOnTheWayBack::theWayBackFromTryAgainsQuestionActs()
{
    QFETCH(AnsweredWith, answeredWith);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    HeldBuildsApplication application;
    QVERIFY(application.run);
    const auto letTheRunsEnd = qScopeGuard([&] { application.letTheRunsEnd(); });
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    const QString inTheTerminal = userInTheTerminal(windowManager, terminal);
    QVERIFY2(inTheTerminal.isEmpty(), qPrintable(inTheTerminal));
    QVERIFY(application.failOnce(windowManager));
    // The project's trust was reset since: Try Again asks.
    application.distrust();
    RunProgressPanelWindow *panel = application.run->window();
    auto *tryAgain = panel->findChild<QAbstractButton *>(u"tryAgainButton"_qs);
    QVERIFY(tryAgain && QuillstemTest::waitUntil([&] { return tryAgain->isVisible(); }));
    QVERIFY(windowManager.roundTrip());

    QString notArranged;
    // Each question comes with the keyboard, and the user answers it the row's way.
    application.lookAtTheQuestion = [&](QMessageBox *box) {
        if (!(windowManager.roundTrip()
              && QuillstemTest::waitUntil([&] { return hasTheKeyboard(windowManager, box); }))) {
            notArranged = u"the question never had the keyboard: "_qs
                    + whereTheKeyboardIs(windowManager);
            box->reject();
            return;
        }
        if (answeredWith == AnsweredWith::escape) {
            keyboard.tap(XK_Escape);
            keyboard.sync();
        } else if (!QuillstemTest::waitUntil([&] { return isWhereQtHasIt(windowManager, box); })) {
            // Its Cancel is aimed at from where Qt has it.
            notArranged = u"the question never lay where Qt has it: "_qs
                    + describePlace(windowManager, box);
            box->reject();
        } else if (const std::optional<QPoint> cancel
                   = centreOfButton(windowManager, box, u"Cancel"_qs)) {
            clickAtAPersonsPace(keyboard, *cancel);
        } else {
            notArranged = u"no Cancel"_qs;
            box->reject();
        }
    };
    clickAtAPersonsPace(keyboard, tryAgain->mapToGlobal(tryAgain->rect().center()));
    QVERIFY2(QuillstemTest::waitUntil([&] { return application.answers.size() == 1; }),
             qPrintable(QStringLiteral("%1 questions, %2 builds; %3")
                                .arg(application.questions)
                                .arg(application.fixture.build->builds.size())
                                .arg(whereTheKeyboardIs(windowManager))));
    QVERIFY2(notArranged.isEmpty(), qPrintable(notArranged));
    QCOMPARE(application.answers, QList<int>{ModalAlertResponse::secondButton});

    // The panel is active again, and Return there presses Try Again: the question comes again.
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return hasTheKeyboard(windowManager, panel);
             }),
             qPrintable(whereTheKeyboardIs(windowManager)));
    const KeysReachingOurs reaching;
    typeAtAPersonsPace(keyboard, u"\r"_qs);
    QVERIFY2(QuillstemTest::waitUntil([&] { return application.answers.size() == 2; }),
             qPrintable(reaching.dropped() + u"; "_qs + whereTheKeyboardIs(windowManager)));
    QVERIFY2(notArranged.isEmpty(), qPrintable(notArranged));
    QCOMPARE(application.questions, 2);
    QCOMPARE(application.answers,
             (QList<int>{ModalAlertResponse::secondButton, ModalAlertResponse::secondButton}));
    QVERIFY2(reaching.dropped().isEmpty(), qPrintable(reaching.dropped()));
    QCOMPARE(application.fixture.build->builds.size(), 1);
    // And the way back from that one leads to the panel again.
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return hasTheKeyboard(windowManager, panel);
             }),
             qPrintable(whereTheKeyboardIs(windowManager)));
    QVERIFY2(terminal.keysReceived().isEmpty(), "keys typed in ours reached the terminal");
}

void TestKeysOnTheWayBack::theWalkthroughsLastReturnLeavesTheKeysActing_data()
{
    QTest::addColumn<OnboardingStep>("lastPage");

    QTest::newRow("Return on Start Using Quillstem") << OnboardingStep::ready;
    QTest::newRow("Return on Keep Quillstem in the Panel") << OnboardingStep::menuBarReminder;
}

void TestKeysOnTheWayBack::theWalkthroughsLastReturnLeavesTheKeysActing()
{
    QFETCH(OnboardingStep, lastPage);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    HeldBuildsApplication application;
    QVERIFY(application.configurationWindow);
    const auto onboarding = std::dynamic_pointer_cast<OnboardingWindowController>(
            application.coordinator->window(AppWindows::onboarding));
    QVERIFY(onboarding);
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    const QString inTheTerminal = userInTheTerminal(windowManager, terminal);
    QVERIFY2(inTheTerminal.isEmpty(), qPrintable(inTheTerminal));

    // The walkthrough, which the user has walked to its last page, has the keyboard.
    application.fixture.defaults.remove(QuillstemPreferences::hasCompletedOnboardingKey);
    application.coordinator->replayOnboarding();
    onboarding->flowModel()->setStep(lastPage);
    QWidget *walkthrough = onboarding->window();
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return hasTheKeyboard(windowManager, walkthrough);
             }),
             qPrintable(whereTheKeyboardIs(windowManager)));
    const KeysReachingOurs reaching;

    // Return finishes it and opens the configuration window, where a Tab moves the focus.
    typeAtAPersonsPace(keyboard, u"\r"_qs);
    QWidget *window = application.configurationWindow->window();
    QVERIFY(QuillstemTest::waitUntil([&] {
        return !walkthrough->isVisible()
                && application.fixture.preferences.hasCompletedOnboarding();
    }));
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return hasTheKeyboard(windowManager, window);
             }),
             qPrintable(whereTheKeyboardIs(windowManager)));
    const QWidget *before = window->focusWidget();
    typeAtAPersonsPace(keyboard, u"\t"_qs);
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 QWidget *focus = window->focusWidget();
                 return focus && focus != before && window->isAncestorOf(focus);
             }),
             qPrintable(reaching.dropped() + u"; "_qs + whereTheKeyboardIs(windowManager)));
    QVERIFY2(reaching.dropped().isEmpty(), qPrintable(reaching.dropped()));
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(terminal.keysReceived().isEmpty(), "keys typed in ours reached the terminal");
}

void TestKeysOnTheWayBack::aQuestionThatHadTheKeyboardIsFoundAgain_data()
{
    QTest::addColumn<int>("button"); // on the status item's icon in the tray
    QTest::addColumn<int>("key"); // once it has come forward
    QTest::addColumn<int>("answer");
    // Another click in the terminal and the click on the status item are made while Quillstem is
    // stopped, and read all at once as it goes on.
    QTest::addColumn<bool>("whileStopped");

    QTest::newRow("a click on the status item in the tray, then Return")
            << 1 << int(XK_Return) << int(ModalAlertResponse::firstButton) << false;
    QTest::newRow("a click on the status item in the tray, then Escape")
            << 1 << int(XK_Escape) << int(ModalAlertResponse::secondButton) << false;
    QTest::newRow("the status item's menu button in the tray, then Escape")
            << 3 << int(XK_Escape) << int(ModalAlertResponse::secondButton) << false;
    QTest::newRow("a click on the status item in the tray while Quillstem is stopped, then Escape")
            << 1 << int(XK_Escape) << int(ModalAlertResponse::secondButton) << true;
}

void TestKeysOnTheWayBack::aQuestionThatHadTheKeyboardIsFoundAgain()
{
    QFETCH(int, button);
    QFETCH(int, key);
    QFETCH(int, answer);
    QFETCH(bool, whileStopped);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    const std::unique_ptr<QuillstemTest::SystemTray> tray = aTrayInTheCorner();
    QVERIFY(tray);
    HeldBuildsApplication application(true);
    QVERIFY(application.coordinator->statusItemController()->statusItem());
    QVERIFY(tray->waitForIcon());
    const auto letTheRunsEnd = qScopeGuard([&] { application.letTheRunsEnd(); });
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    const QString inTheTerminal = userInTheTerminal(windowManager, terminal);
    QVERIFY2(inTheTerminal.isEmpty(), qPrintable(inTheTerminal));
    QList<xcb_keycode_t> typedInTheTerminal;

    QString notArranged;
    QString cameForward;
    application.lookAtTheQuestion = [&](QMessageBox *box) {
        // It answers the status item's click: it has the keyboard.
        if (!(windowManager.roundTrip()
              && QuillstemTest::waitUntil([&] { return hasTheKeyboard(windowManager, box); }))) {
            notArranged = u"the question never had the keyboard: "_qs
                    + whereTheKeyboardIs(windowManager);
            box->reject();
            return;
        }
        // The user clicks into their terminal and types there.
        if (!terminal.takeKeyboard(OtherProgram::Activation::click)) {
            notArranged = u"the terminal never got the keyboard: "_qs + terminal.whyNot() + u"; "_qs
                    + whereTheKeyboardIs(windowManager);
            box->reject();
            return;
        }
        typeAtAPersonsPace(keyboard, u"ls\r"_qs);
        typedInTheTerminal += keysOf(keyboard, u"ls\r"_qs);
        // Then looks for the question on the status item.
        const QPoint icon = tray->iconCentre();
        if (whileStopped) {
            // Clicks in the terminal once more, then on the status item, while Quillstem is
            // stopped: the click on the status item is the newer, however both are read.
            const std::optional<QPoint> inTheTerminal = terminal.whereToClick();
            if (!inTheTerminal) {
                notArranged = u"the terminal was never ready for a click"_qs;
                box->reject();
                return;
            }
            QuillstemTest::whileThisProcessIsStopped(std::chrono::milliseconds(300), [&] {
                using std::chrono::milliseconds;
                QuillstemTest::clickOnItsOwnConnection(*inTheTerminal, milliseconds(100));
                std::this_thread::sleep_for(milliseconds(100));
                QuillstemTest::clickOnItsOwnConnection(icon, milliseconds(100));
            });
        } else {
            keyboard.click(icon.x(), icon.y(), quint8(button));
            keyboard.sync();
        }
        if (!(windowManager.roundTrip()
              && QuillstemTest::waitUntil([&] { return hasTheKeyboard(windowManager, box); }))) {
            cameForward = u"it never came forward with the keyboard: "_qs
                    + whereTheKeyboardIs(windowManager);
            box->reject();
            return;
        }
        keyboard.tap(xcb_keysym_t(key));
        keyboard.sync();
    };
    // The status item answers the press: the click is let go before its question is looked at.
    const QPoint icon = tray->iconCentre();
    keyboard.click(icon.x(), icon.y());
    QVERIFY(QuillstemTest::waitUntil([&] { return application.answers.size() == 1; }));
    QVERIFY2(notArranged.isEmpty(), qPrintable(notArranged));
    QVERIFY2(cameForward.isEmpty(), qPrintable(cameForward));
    QCOMPARE(application.answers, QList<int>{answer});
    QCOMPARE(application.questions, 1);
    QVERIFY(QuillstemTest::waitUntil([&] {
        return application.fixture.build->builds.size()
                == (answer == ModalAlertResponse::firstButton ? 1 : 0);
    }));

    // Answered, the keyboard is back in the terminal, which got every key typed for it alone.
    QVERIFY2(windowManager.roundTrip()
                     && QuillstemTest::waitUntil([&] { return terminal.hasKeyboard(); }),
             qPrintable(whereTheKeyboardIs(windowManager)));
    typeAtAPersonsPace(keyboard, u"pwd\r"_qs);
    typedInTheTerminal += keysOf(keyboard, u"pwd\r"_qs);
    QVERIFY2(
            QuillstemTest::waitUntil([&] { return terminal.keysReceived() == typedInTheTerminal; }),
            qPrintable(QStringLiteral("the terminal got %1 keys of %2")
                               .arg(terminal.keysReceived().size())
                               .arg(typedInTheTerminal.size())));
}

void TestKeysOnTheWayBack::hideThenShowAll_data()
{
    QTest::addColumn<bool>("typingInTheConfigurationWindow");
    QTest::addColumn<bool>("inTheTray");
    QTest::addColumn<HiddenBy>("hiddenBy");

    QTest::newRow("the failed panel held; Hide Quillstem and Show All from the menu")
            << false << false << HiddenBy::menuItem;
    QTest::newRow("the failed panel held, the status item in the tray")
            << false << true << HiddenBy::menuItem;
    QTest::newRow("the configuration window the user types in and the failed panel; Ctrl+H there, "
                  "the status item in the tray")
            << true << true << HiddenBy::keyEquivalentInTheConfigurationWindow;
}

void TestKeysOnTheWayBack::hideThenShowAll()
{
    QFETCH(bool, typingInTheConfigurationWindow);
    QFETCH(bool, inTheTray);
    QFETCH(HiddenBy, hiddenBy);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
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
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    const QString inTheTerminal = userInTheTerminal(windowManager, terminal);
    QVERIFY2(inTheTerminal.isEmpty(), qPrintable(inTheTerminal));
    QList<xcb_keycode_t> typedInTheTerminal;
    QWidget *window = application.configurationWindow->window();
    QPlainTextEdit *arguments = nullptr;
    if (typingInTheConfigurationWindow) {
        application.coordinator->showConfigurationWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(windowManager.roundTrip());
        arguments = clickIntoTheArguments(keyboard, window);
        QVERIFY(arguments);
        typeAtAPersonsPace(keyboard, u"one"_qs);
        QVERIFY(QuillstemTest::waitUntil([&] { return arguments->toPlainText() == u"one"; }));
    }
    // A run fails while the user types: its panel comes above without the keyboard.
    QVERIFY(application.failOnce(windowManager));
    RunProgressPanelWindow *panel = application.run->window();
    QVERIFY(windowManager.roundTrip());
    if (!typingInTheConfigurationWindow) {
        typeAtAPersonsPace(keyboard, u"ls\r"_qs);
        typedInTheTerminal += keysOf(keyboard, u"ls\r"_qs);
    }
    QVERIFY(!hasTheKeyboard(windowManager, panel));
    const QList<QWidget *> up = application.windowsUp();
    QVERIFY(up.contains(panel));
    QCOMPARE(up.contains(window), typingInTheConfigurationWindow);

    // Hide Quillstem: every window of ours goes, the status item stays in the tray.
    if (hiddenBy == HiddenBy::keyEquivalentInTheConfigurationWindow)
        keyboard.control(XK_h);
    else
        StandardMenuActions::perform(u"hide:"_qs);
    // The user looks up from the desktop our windows left: the keyboard is elsewhere by then.
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 return application.windowsUp().isEmpty() && !QGuiApplication::focusWindow();
             }),
             qPrintable(whereTheKeyboardIs(windowManager)));
    QVERIFY(windowManager.roundTrip());
    for (const QWidget *each : up)
        QVERIFY(!windowManager.isMapped(windowOf(each)));
    if (inTheTray) {
        QVERIFY2(tray->waitForIcon(), "the status item left the tray");
        QVERIFY(application.coordinator->statusItemController()->statusItem()->isVisible());
    }

    // Show All brings them back.
    StandardMenuActions::perform(u"unhideAllApplications:"_qs);
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return std::all_of(up.cbegin(), up.cend(), [&](const QWidget *each) {
                     return each->isVisible() && windowManager.isMapped(windowOf(each));
                 });
             }),
             qPrintable(whereTheKeyboardIs(windowManager)));
    if (inTheTray)
        QVERIFY2(tray->waitForIcon(), "the status item left the tray");
    if (typingInTheConfigurationWindow) {
        // The window the user typed in has the keyboard, and its keys act.
        QVERIFY2(QuillstemTest::waitUntil([&] { return hasTheKeyboard(windowManager, window); }),
                 qPrintable(whereTheKeyboardIs(windowManager)));
        typeAtAPersonsPace(keyboard, u"two"_qs);
        QVERIFY2(QuillstemTest::waitUntil([&] { return arguments->toPlainText() == u"onetwo"; }),
                 qPrintable(arguments->toPlainText() + u"; "_qs
                            + whereTheKeyboardIs(windowManager)));
    }

    // A click on the panel gives it the keys: Return presses Try Again.
    application.trust();
    clickAtAPersonsPace(keyboard, onThePanelsHeadline(panel));
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return hasTheKeyboard(windowManager, panel);
             }),
             qPrintable(whereTheKeyboardIs(windowManager)));
    const KeysReachingOurs reaching;
    typeAtAPersonsPace(keyboard, u"\r"_qs);
    QVERIFY2(
            QuillstemTest::waitUntil([&] { return application.fixture.build->builds.size() == 2; }),
            qPrintable(reaching.dropped() + u"; "_qs + whereTheKeyboardIs(windowManager)));
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(terminal.keysReceived() == typedInTheTerminal,
             qPrintable(QStringLiteral("the terminal got %1 keys of %2")
                                .arg(terminal.keysReceived().size())
                                .arg(typedInTheTerminal.size())));
}

QS_REGISTER_TEST(TestKeysOnTheWayBack);

#include "tst_KeysOnTheWayBack.moc"
