#include "App/AppCoordinator.h"
#include "GlobalShortcuts/KeyboardClient.h"
#include "HeldBuildsApplication.h"
#include "KeysInOurs.h"
#include "OnScreen.h"
#include "OtherProgram.h"
#include "SecondPointer.h"
#include "TaskBarPanel.h"
#include "Views/Configuration/ConfigurationOpenPanel.h"
#include "Views/Configuration/ConfigurationView.h"
#include "WindowManager.h"
#include "support/CoroutineTest.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

// Presses our application learns of only from the X server, never from Qt: a press on a task
// bar entry, on a window a modal one blocks, one read late, one made by another pointer. Keys go
// where the user sent them, and none typed for another program (the user's terminal) answers a
// question of ours or acts in a window of ours: not after the task bar minimized the terminal and
// the window manager handed the keyboard to a window of ours (in openbox's order, and in xfwm4's,
// which hands it on before it unmaps the terminal), not after a click in the terminal read only
// once the pointer had moved over our question or the question had mapped under it, nor after a
// click of a second pointer. A click on the configuration window while the project chooser blocks
// it sends the keyboard there once the chooser closes. Under a real window manager (openbox), the
// user typing at a person's pace, read back as the X server holds it.
class TestInferredPresses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void whatTheWindowManagerChoseAfterAMinimizeTakesNoKeys_data();
    void whatTheWindowManagerChoseAfterAMinimizeTakesNoKeys();
    void aPressWhosePlaceIsUncertainAnswersNothing_data();
    void aPressWhosePlaceIsUncertainAnswersNothing();
    void aClickOnTheWindowTheChooserBlocksSendsTheKeysThere();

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

// Why the place of the user's click in the terminal is uncertain by the time we read it.
enum class Uncertain {
    // Our main thread was busy for 0.6 s (a call on its loop that blocks) while the user clicked
    // into the terminal and moved the pointer on over our question.
    readLateThePointerMovedOn,
    // Our question mapped where the user clicked, in the terminal under it, before we read the
    // click.
    theQuestionMappedUnderThePointer,
    // The click was a second pointer's; the first rests over our question.
    aSecondPointersClick,
};

// The user's click, as a person makes it while our main thread does not run: the button held a
// moment, as a finger does.
void clickWhileWeAreBusy(KeyboardClient &keyboard, QPoint point)
{
    constexpr std::chrono::milliseconds buttonHeld(150);
    keyboard.pressButton(point.x(), point.y());
    std::this_thread::sleep_for(buttonHeld);
    keyboard.releaseButton();
}

// The top-level window (a window manager's frame) holding `window`.
xcb_window_t topLevelOf(xcb_connection_t *connection, xcb_window_t window)
{
    for (int depth = 0; depth < 8 && window != XCB_NONE; ++depth) {
        const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr),
                &std::free);
        if (!tree)
            return XCB_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            return window;
        window = tree->parent;
    }
    return XCB_NONE;
}

// The user clicks where our question is about to map, and our main thread is held until the
// X server shows the question there: the click reaches the terminal under that place (the
// question has not mapped yet), and our application reads it only once the question lies under
// the pointer. `click` runs as the question has its place and size, before its window is asked to
// map; `mappedThere` tells when the question has come under the pointer.
class QuestionMapsUnderTheClick final : public QObject
{
public:
    QuestionMapsUnderTheClick(std::function<void(QMessageBox *)> click,
                              std::function<bool(QMessageBox *)> mappedThere)
        : m_click(std::move(click))
        , m_mappedThere(std::move(mappedThere))
    {
        qApp->installEventFilter(this);
    }
    ~QuestionMapsUnderTheClick() override { qApp->removeEventFilter(this); }

    // Whether the question came under the pointer before our main thread went on.
    bool mappedThere() const { return m_met; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window's own show comes once the widget has its place, before the map request.
        if (event->type() == QEvent::Show && watched->isWindowType() && !m_box) {
            for (QWidget *each : QApplication::topLevelWidgets()) {
                if (each->windowHandle() == watched) {
                    if ((m_box = qobject_cast<QMessageBox *>(each)))
                        m_click(m_box);
                    break;
                }
            }
        }
        // And the widget's show to its parent after it, once the map request is made.
        if (event->type() == QEvent::ShowToParent && watched == m_box && !m_held) {
            m_held = true;
            QGuiApplicationPrivate::platformIntegration()->sync();
            const auto bound
                    = std::chrono::steady_clock::now() + hangBound(std::chrono::seconds(5));
            while (!(m_met = m_mappedThere(m_box)) && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

private:
    std::function<void(QMessageBox *)> m_click;
    std::function<bool(QMessageBox *)> m_mappedThere;
    QMessageBox *m_box = nullptr;
    bool m_held = false;
    bool m_met = false;
};

// Runs `then` as the first window of ours of that kind is about to show.
template<typename Kind>
class AsAWindowShows final : public QObject
{
public:
    explicit AsAWindowShows(std::function<void(Kind *)> then)
        : m_then(std::move(then))
    {
        qApp->installEventFilter(this);
    }
    ~AsAWindowShows() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_then) {
            if (auto *window = qobject_cast<Kind *>(watched))
                std::exchange(m_then, {})(window);
        }
        return false;
    }

private:
    std::function<void(Kind *)> m_then;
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
    QTest::newRow("the shortcut's question below; the keyboard handed to it first (xfwm4)")
            << Below::shortcutsQuestion << Minimizing::keyboardBelowFirst;
    QTest::newRow("the configuration window below; the terminal unmapped first (openbox)")
            << Below::configurationWindow << Minimizing::unmapFirst;
    QTest::newRow("the configuration window below; the keyboard handed to it first (xfwm4)")
            << Below::configurationWindow << Minimizing::keyboardBelowFirst;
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

void TestInferredPresses::aPressWhosePlaceIsUncertainAnswersNothing_data()
{
    QTest::addColumn<Uncertain>("uncertain");

    QTest::newRow("read 0.6 s late, the pointer moved on over the question")
            << Uncertain::readLateThePointerMovedOn;
    QTest::newRow("the question mapped under the pointer before the click was read")
            << Uncertain::theQuestionMappedUnderThePointer;
    QTest::newRow("a second pointer's click; the first rests over the question")
            << Uncertain::aSecondPointersClick;
}

void TestInferredPresses::aPressWhosePlaceIsUncertainAnswersNothing()
{
    QFETCH(Uncertain, uncertain);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    HeldBuildsApplication application;
    QVERIFY(application.run);
    const auto letTheRunsEnd = qScopeGuard([&] { application.letTheRunsEnd(); });
    // A terminal beside where our question comes; where it maps under the user's click, a large
    // one under it.
    const bool mapped = uncertain == Uncertain::theQuestionMappedUnderThePointer;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    OtherProgram terminal(mapped ? area.adjusted(40, 40, -40, -40) : besideThePanel());
    KeyboardClient keyboard;
    const QString inTheTerminal = userInTheTerminal(windowManager, terminal);
    QVERIFY2(inTheTerminal.isEmpty(), qPrintable(inTheTerminal));
    const HeldBuildsApplication::Effects before = application.effects();
    QList<xcb_keycode_t> typedInTheTerminal;
    QString notArranged;
    QString state;
    bool answeredByTheKeys = false;
    int pressesBefore = 0;
    QPoint pressedAt;

    // Where the click maps: the X server gave it to the terminal, and the question came under
    // the pointer before our application read it.
    const auto connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>(
            xcb_connect(nullptr, nullptr), &xcb_disconnect);
    const auto questionUnderThePointer = [&](QMessageBox *box) {
        const xcb_window_t root
                = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
        const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
                xcb_query_pointer_reply(
                        connection.get(), xcb_query_pointer(connection.get(), root), nullptr),
                &std::free);
        return pointer && pointer->child != XCB_NONE
                && pointer->child == topLevelOf(connection.get(), windowOf(box));
    };
    std::unique_ptr<QuestionMapsUnderTheClick> underTheClick;
    if (mapped)
        underTheClick = std::make_unique<QuestionMapsUnderTheClick>(
                [&](QMessageBox *box) {
                    pressesBefore = terminal.pressesReceived();
                    pressedAt = textCentre(box);
                    clickWhileWeAreBusy(keyboard, pressedAt);
                },
                questionUnderThePointer);
    SecondPointer secondPointer;

    application.lookAtTheQuestion = [&](QMessageBox *box) {
        if (!(windowManager.roundTrip()
              && QuillstemTest::waitUntil([&] { return windowManager.isMapped(windowOf(box)); }))) {
            notArranged = u"the question never came up"_qs;
            box->reject();
            return;
        }
        switch (uncertain) {
        case Uncertain::readLateThePointerMovedOn: {
            // Our main thread busy (this call, queued on its loop, blocks it) while the person
            // clicks into the terminal and moves on over the question.
            constexpr std::chrono::milliseconds movingOn(150);
            constexpr std::chrono::milliseconds restingThere(300);
            pressesBefore = terminal.pressesReceived();
            clickWhileWeAreBusy(keyboard, besideThePanel().center());
            std::this_thread::sleep_for(movingOn);
            xcb_test_fake_input(
                    connection.get(),
                    XCB_MOTION_NOTIFY,
                    0,
                    XCB_CURRENT_TIME,
                    xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root,
                    qint16(textCentre(box).x()),
                    qint16(textCentre(box).y()),
                    0);
            xcb_flush(connection.get());
            std::this_thread::sleep_for(restingThere);
            break;
        }
        case Uncertain::theQuestionMappedUnderThePointer:
            if (!underTheClick->mappedThere()) {
                notArranged = QStringLiteral("the question never came under the click: it lies "
                                             "at %1,%2 (%3x%4), the click at %5,%6")
                                      .arg(windowManager.frame(windowOf(box)).x())
                                      .arg(windowManager.frame(windowOf(box)).y())
                                      .arg(windowManager.frame(windowOf(box)).width())
                                      .arg(windowManager.frame(windowOf(box)).height())
                                      .arg(pressedAt.x())
                                      .arg(pressedAt.y());
                box->reject();
                return;
            }
            break;
        case Uncertain::aSecondPointersClick: {
            secondPointer.moveFirstTo(textCentre(box));
            const QString failure = secondPointer.add();
            if (!failure.isEmpty()) {
                notArranged = failure;
                box->reject();
                return;
            }
            pressesBefore = terminal.pressesReceived();
            secondPointer.clickAtAPersonsPace(besideThePanel().center());
            break;
        }
        }
        if (!(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                  return terminal.pressesReceived() > pressesBefore;
              }))) {
            notArranged = u"the click never reached the terminal; "_qs
                    + whereTheKeyboardIs(windowManager);
            box->reject();
            return;
        }
        // The user types on in the terminal.
        typeAtAPersonsPace(keyboard, u"ls\r"_qs);
        typedInTheTerminal += keysOf(keyboard, u"ls\r"_qs);
        (void)windowManager.roundTrip();
        state = whereTheKeyboardIs(windowManager);
        answeredByTheKeys = !box->isVisible();
        box->reject();
    };
    keyboard.chord(XK_k);
    typedInTheTerminal += {keyboard.code(XK_Control_L), keyboard.code(XK_Shift_L)};
    QVERIFY(QuillstemTest::waitUntil([&] { return application.answers.size() == 1; }));
    QVERIFY2(notArranged.isEmpty(), qPrintable(notArranged));
    QVERIFY2(!answeredByTheKeys, qPrintable(u"the keys answered the question; "_qs + state));
    QCOMPARE(application.answers, QList<int>{ModalAlertResponse::secondButton});
    const HeldBuildsApplication::Effects after = application.effects();
    QVERIFY2(after == before,
             qPrintable(u"before: "_qs + before.describe() + u"\nafter: "_qs + after.describe()
                        + u"\n"_qs + state));
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(
            QuillstemTest::waitUntil([&] { return terminal.keysReceived() == typedInTheTerminal; }),
            qPrintable(QStringLiteral("the terminal got %1 keys of %2; %3")
                               .arg(terminal.keysReceived().size())
                               .arg(typedInTheTerminal.size())
                               .arg(state)));
}

void TestInferredPresses::aClickOnTheWindowTheChooserBlocksSendsTheKeysThere()
{
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    // The real project chooser.
    HeldBuildsApplication application(false, [](AppEnvironment &environment) {
        environment.openPanel = &runConfigurationOpenPanel;
    });
    QVERIFY(application.configurationWindow);
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    const QString inTheTerminal = userInTheTerminal(windowManager, terminal);
    QVERIFY2(inTheTerminal.isEmpty(), qPrintable(inTheTerminal));
    application.coordinator->showConfigurationWindow();
    QWidget *window = application.configurationWindow->window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(windowManager.roundTrip());
    QList<xcb_keycode_t> typedInTheTerminal;
    QString notArranged;
    const KeysReachingOurs reaching;

    QFileDialog *chooser = nullptr;
    const auto chooserUp = [&] {
        chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        return chooser && chooser->isVisible() && windowManager.isMapped(windowOf(chooser));
    };
    // Inside the chooser's own loop once it is up: the user goes to the terminal and types, then
    // clicks the configuration window where the chooser leaves it uncovered.
    const auto userGoesAndComesBack = [&] {
        if (!(windowManager.roundTrip() && QuillstemTest::waitUntil(chooserUp)
              && QuillstemTest::waitUntil(
                      [&] { return hasTheKeyboard(windowManager, chooser); }))) {
            notArranged = u"the chooser never came up with the keyboard: "_qs
                    + whereTheKeyboardIs(windowManager);
            return;
        }
        if (!(terminal.takeKeyboard(OtherProgram::Activation::click)
              && windowManager.userIsIn(terminal.window()))) {
            notArranged = u"the terminal never got the keyboard: "_qs + terminal.whyNot();
            return;
        }
        typeAtAPersonsPace(keyboard, u"ls\r"_qs);
        typedInTheTerminal += keysOf(keyboard, u"ls\r"_qs);
        const QRect covered = windowManager.frame(windowOf(chooser));
        const QRect frame = windowManager.frame(windowOf(window));
        const QPoint client = windowManager.position(windowOf(window));
        const QRect inside(client, window->size());
        std::optional<QPoint> uncovered;
        for (const QPoint each : {inside.bottomLeft() + QPoint(30, -30),
                                  inside.bottomRight() + QPoint(-30, -30),
                                  inside.topLeft() + QPoint(30, 60),
                                  inside.topRight() + QPoint(-30, 60)}) {
            if (!covered.contains(each) && !besideThePanel().contains(each)
                && frame.contains(each)) {
                uncovered = each;
                break;
            }
        }
        if (!uncovered) {
            notArranged = u"the chooser covers the configuration window"_qs;
            return;
        }
        clickAtAPersonsPace(keyboard, *uncovered);
        // The chooser has the keyboard again, as the user sees before pressing Escape.
        if (!(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                  return hasTheKeyboard(windowManager, chooser);
              }))) {
            notArranged = u"the click on the configuration window gave the chooser no keyboard: "_qs
                    + whereTheKeyboardIs(windowManager);
            return;
        }
        keyboard.tap(XK_Escape);
        keyboard.sync();
        if (!QuillstemTest::waitUntil([&] { return !chooser->isVisible(); }))
            notArranged
                    = u"Escape did not close the chooser: "_qs + whereTheKeyboardIs(windowManager);
    };

    // The user clicks Choose… in the configuration window; what they do while the chooser is up
    // runs inside its own loop.
    bool chooserCame = false;
    const AsAWindowShows<QFileDialog> asItShows([&](QFileDialog *) {
        QTimer::singleShot(0, [&] {
            chooserCame = true;
            userGoesAndComesBack();
            auto *modal = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!notArranged.isEmpty() && modal)
                modal->reject();
        });
    });
    auto *choose = window->findChild<QPushButton *>(u"configurationChooseProject"_qs);
    auto *scroll = window->findChild<QScrollArea *>(u"configurationFormScroll"_qs);
    QVERIFY(choose && scroll && scrolledIntoView(scroll, choose));
    clickAtAPersonsPace(keyboard, choose->mapToGlobal(choose->rect().center()));
    QVERIFY2(QuillstemTest::waitUntil(
                     [&] { return chooserCame && QApplication::activeModalWidget() == nullptr; }),
             chooserCame ? "the chooser did not close" : "the chooser never came up");
    QVERIFY2(notArranged.isEmpty(), qPrintable(notArranged));

    // Closed, it leaves the keyboard in the configuration window, where the keys typed next act.
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return hasTheKeyboard(windowManager, window);
             }),
             qPrintable(whereTheKeyboardIs(windowManager)));
    const qsizetype reachedBefore = reaching.keys().size();
    typeAtAPersonsPace(keyboard, u"def"_qs);
    QVERIFY2(QuillstemTest::waitUntil([&] { return reaching.keys().size() == reachedBefore + 3; }),
             qPrintable(whereTheKeyboardIs(windowManager)));
    for (qsizetype each = reachedBefore; each < reaching.keys().size(); ++each)
        QCOMPARE(reaching.keys().at(each).window, window->objectName());
    QVERIFY2(reaching.dropped().isEmpty(), qPrintable(reaching.dropped()));
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(terminal.keysReceived() == typedInTheTerminal,
             qPrintable(QStringLiteral("the terminal got %1 keys of %2")
                                .arg(terminal.keysReceived().size())
                                .arg(typedInTheTerminal.size())));
}

QS_REGISTER_TEST(TestInferredPresses);

#include "tst_InferredPresses.moc"
