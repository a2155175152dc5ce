#include "App/AppCoordinator.h"
#include "GlobalShortcuts/KeyboardClient.h"
#include "HeldBuildsApplication.h"
#include "KeysInOurs.h"
#include "OnScreen.h"
#include "OtherProgram.h"
#include "TaskBarPanel.h"
#include "Views/Configuration/ConfigurationView.h"
#include "WindowManager.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>

#include <chrono>
#include <memory>

#include <xcb/xcb.h>

// Presses our application learns of only from the X server, never from Qt, such as a press on a
// task bar entry. Keys go where the user sent them, and none typed for another program (the
// user's terminal) answers a question of ours or acts in a window of ours after the task bar
// minimized the terminal and the window manager handed the keyboard on to a window of ours. Under
// a real window manager (openbox), the user typing at a person's pace, read back as the X server
// holds it.
class TestInferredPresses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void whatTheWindowManagerChoseAfterAMinimizeTakesNoKeys_data();
    void whatTheWindowManagerChoseAfterAMinimizeTakesNoKeys();

private:
    std::unique_ptr<QuillstemTest::WindowManager> m_windowManager;
};

using namespace QuillstemTest;

namespace {

// Which window of ours lies below the terminal the user minimizes from its task bar entry.
enum class Below {
    // The global shortcut's trust question, which tells the window manager it takes no keyboard.
    shortcutsQuestion,
    // The configuration window the user typed in, then left for the terminal.
    configurationWindow,
};

// What the window manager does first as the task bar minimizes the window with the keyboard.
enum class Minimizing {
    // Unmaps it, then hands the keyboard on (openbox, metacity).
    unmapFirst,
    // Gives the keyboard to the window below, then unmaps it (xfwm4).
    keyboardBelowFirst,
};

} // namespace

void TestInferredPresses::initTestCase()
{
    m_windowManager = std::make_unique<QuillstemTest::WindowManager>();
    const QString failure = m_windowManager->start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestInferredPresses::cleanup()
{
    // What a row's windows left to do as they went is done before the next row's take their ids.
    QVERIFY(m_windowManager->roundTrip());
}

void TestInferredPresses::cleanupTestCase()
{
    m_windowManager.reset();
}

void TestInferredPresses::whatTheWindowManagerChoseAfterAMinimizeTakesNoKeys_data()
{
    QTest::addColumn<Below>("below");
    QTest::addColumn<Minimizing>("minimizing");

    QTest::newRow("the shortcut's question below; the terminal unmapped first (openbox)")
            << Below::shortcutsQuestion << Minimizing::unmapFirst;
    QTest::newRow("the configuration window below; the terminal unmapped first (openbox)")
            << Below::configurationWindow << Minimizing::unmapFirst;
}

void TestInferredPresses::whatTheWindowManagerChoseAfterAMinimizeTakesNoKeys()
{
    QFETCH(Below, below);
    QFETCH(Minimizing, minimizing);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    TaskBarPanel taskBar;
    HeldBuildsApplication application;
    QVERIFY(application.run && application.configurationWindow);
    const auto letTheRunsEnd = qScopeGuard([&] { application.letTheRunsEnd(); });
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    const QString inTheTerminal = userInTheTerminal(windowManager, terminal);
    QVERIFY2(inTheTerminal.isEmpty(), qPrintable(inTheTerminal));
    QVERIFY(QuillstemTest::waitUntil([&] { return windowManager.isMapped(taskBar.window()); }));
    QPlainTextEdit *arguments = nullptr;
    if (below == Below::configurationWindow) {
        // The user typed in the configuration window, then went back to the terminal.
        application.coordinator->showConfigurationWindow();
        QWidget *window = application.configurationWindow->window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(windowManager.roundTrip());
        arguments = clickIntoTheArguments(keyboard, window);
        QVERIFY(arguments);
        typeAtAPersonsPace(keyboard, u"one"_qs);
        QVERIFY(QuillstemTest::waitUntil([&] { return arguments->toPlainText() == u"one"; }));
        QVERIFY(terminal.takeKeyboard(OtherProgram::Activation::click)
                && windowManager.userIsIn(terminal.window()));
    }
    const HeldBuildsApplication::Effects before = application.effects();
    QString notArranged;
    QString state;
    std::unique_ptr<KeysReachingOurs> reaching;

    // The user minimizes the terminal from its own task bar entry and types on without looking.
    const auto minimizeTheTerminalAndType = [&](QWidget *windowBelow) {
        reaching = std::make_unique<KeysReachingOurs>();
        if (minimizing == Minimizing::unmapFirst)
            taskBar.clickEntryOf(keyboard, terminal.window());
        else
            taskBar.clickEntryOfTheActiveOne(keyboard, terminal.window(), windowOf(windowBelow));
        if (!(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                  return windowManager.isMinimized(terminal.window())
                          && !windowManager.isMapped(terminal.window());
              }))) {
            notArranged = u"the task bar did not minimize the terminal"_qs;
            return;
        }
        typeAtAPersonsPace(keyboard, u"ls\r"_qs);
        (void)windowManager.roundTrip();
        state = whereTheKeyboardIs(windowManager);
    };

    if (below == Below::shortcutsQuestion) {
        bool answeredByTheKeys = false;
        application.lookAtTheQuestion = [&](QMessageBox *box) {
            if (!(windowManager.roundTrip()
                  && QuillstemTest::waitUntil([&] { return windowManager.isMapped(windowOf(box)); })
                  && terminal.takeKeyboard(OtherProgram::Activation::click)
                  && windowManager.userIsIn(terminal.window()))) {
                notArranged = u"the question never came up, or the terminal lost the keyboard"_qs;
                box->reject();
                return;
            }
            minimizeTheTerminalAndType(box);
            answeredByTheKeys = !box->isVisible();
            box->reject();
        };
        keyboard.chord(XK_k);
        QVERIFY(QuillstemTest::waitUntil([&] { return application.answers.size() == 1; }));
        QVERIFY2(notArranged.isEmpty(), qPrintable(notArranged));
        QVERIFY2(!answeredByTheKeys, qPrintable(u"the keys answered the question; "_qs + state));
        QCOMPARE(application.answers, QList<int>{ModalAlertResponse::secondButton});
    } else {
        minimizeTheTerminalAndType(application.configurationWindow->window());
        QVERIFY2(notArranged.isEmpty(), qPrintable(notArranged));
        QVERIFY2(arguments->toPlainText() == u"one",
                 qPrintable(arguments->toPlainText() + u"; "_qs + state));
    }
    // Any of the keys that reached a window of ours did nothing there.
    QVERIFY(reaching);
    for (const KeysReachingOurs::Reached &each : reaching->keys())
        QVERIFY2(!each.acted,
                 qPrintable(QKeySequence(each.key).toString() + u" acted in "_qs + each.window
                            + u"; "_qs + state));
    const HeldBuildsApplication::Effects after = application.effects();
    QVERIFY2(after == before,
             qPrintable(u"before: "_qs + before.describe() + u"\nafter: "_qs + after.describe()
                        + u"\n"_qs + state));
}

QS_REGISTER_TEST(TestInferredPresses);

#include "tst_InferredPresses.moc"
