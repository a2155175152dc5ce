#include "App/AppCoordinator.h"
#include "App/AppWindows.h"
#include "GlobalShortcuts/KeyboardClient.h"
#include "HeldBuildsApplication.h"
#include "KeysInOurs.h"
#include "OnScreen.h"
#include "OtherProgram.h"
#include "StoppedClicks.h"
#include "SystemTray.h"
#include "Views/Configuration/ConfigurationView.h"
#include "Views/Progress/RunProgressPanelWindow.h"
#include "Views/Settings/SettingsWindowController.h"
#include "WidgetKit/HeldKeysNotice.h"
#include "WindowManager.h"
#include "support/CoroutineTest.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"
#include "support/XAtoms.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

// Where the keyboard goes when the window the user typed in closes while a window of ours that
// takes no keyboard (the failed panel) lies where the window manager looks for the next one: to
// the window the user typed in before, and to nothing the user never chose (a window kept above
// all others, one that takes no input); back to our configuration window, holding keys, when the
// user came from there. A press on a title bar chooses that window while our main thread is busy,
// and a window opened from the status item's menu while it is slow to build acts on the keys
// typed next. Presses are read again after another client ends the connection they were read on.
// Under a real window manager (openbox, and metacity where it is installed), the user typing and
// clicking at a person's pace, read back as the X server holds it.
class TestKeysPassedOn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void cleanupTestCase();
    void theKeysGoOnWhereTheUserTypedBefore_data();
    void theKeysGoOnWhereTheUserTypedBefore();
    void aTitleBarClickGivesItsWindowTheKeys_data();
    void aTitleBarClickGivesItsWindowTheKeys();
    void keysTypedWithAClickWhileStoppedAct_data();
    void keysTypedWithAClickWhileStoppedAct();
    void aClickInAnotherProgramOverOursWhileStoppedIsNotOurs_data();
    void aClickInAnotherProgramOverOursWhileStoppedIsNotOurs();
    void settingsOpenedByAKeyWhileStoppedActs_data();
    void settingsOpenedByAKeyWhileStoppedActs();
    void aWindowSlowToOpenFromTheMenuGetsOnlyItsKeys_data();
    void aWindowSlowToOpenFromTheMenuGetsOnlyItsKeys();
    void pressesAreReadAgainAfterTheirConnectionIsEnded();

private:
    // The window manager the row runs under, started for it unless it runs already; none when it
    // cannot be had here (QSKIP's reason in `why`).
    QuillstemTest::WindowManager *windowManagerNamed(const QString &name, QString &why);

    std::unique_ptr<QuillstemTest::WindowManager> m_windowManager;
    QString m_running;
};

using namespace QuillstemTest;

namespace {

// What lies on the desktop besides the two terminals as the one in front closes.
enum class Besides {
    // Nothing but the failed panel.
    theFailedPanel,
    // Another program's window kept above all others ("Always on Top"), never typed in. Our
    // failed panel, which comes after it, lies above it: metacity gives the keyboard itself to
    // the topmost window that takes it, so with the panel below, it would never stop at ours.
    aWindowKeptAbove,
    // Another program's window on top that takes no input at all, as a clock.
    aWindowTakingNoInput,
    // The configuration window, which the user typed in before they clicked the terminal.
    theConfigurationWindowTypedIn,
    // The failed panel, going by itself right as the terminal closes.
    theFailedPanelClosingWithIt,
    // The failed panel, closed by the user through the window manager right as the terminal
    // closes: its window is destroyed, and the window manager's offer may come after.
    theFailedPanelClosedWithIt,
    // Nothing but the failed panel; before it came, the user showed the desktop and brought the
    // windows back, or went to another workspace and back: both terminals were unmapped meanwhile.
    theDesktopShownAndBack,
    aWorkspaceTripAndBack,
    // The run's panel up building, not failed.
    theBuildingPanel,
};

// Another program's window the user never typed in, opened in the background (no act of the
// user's made it, so the window manager leaves the keyboard where it is): kept above the others,
// or one that takes no input.
class AWindowNeverTypedIn
{
public:
    enum class Kind { keptAbove, takesNoInput };

    AWindowNeverTypedIn(Kind kind, QRect geometry)
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_window = xcb_generate_id(m_connection);
        createProgramWindow(m_connection,
                            m_window,
                            geometry,
                            kind == Kind::keptAbove ? QByteArrayLiteral("Always on Top")
                                                    : QByteArrayLiteral("A Clock"),
                            XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE,
                            true);
        if (kind == Kind::keptAbove) {
            const xcb_atom_t above = internAtom(m_connection, "_NET_WM_STATE_ABOVE");
            xcb_change_property(m_connection,
                                XCB_PROP_MODE_REPLACE,
                                m_window,
                                internAtom(m_connection, "_NET_WM_STATE"),
                                XCB_ATOM_ATOM,
                                32,
                                1,
                                &above);
        } else {
            // The input hint, and no WM_TAKE_FOCUS: the window manager never gives it the keys.
            const quint32 hints[9] = {1, 0};
            xcb_change_property(m_connection,
                                XCB_PROP_MODE_REPLACE,
                                m_window,
                                XCB_ATOM_WM_HINTS,
                                XCB_ATOM_WM_HINTS,
                                32,
                                9,
                                hints);
        }
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~AWindowNeverTypedIn() { xcb_disconnect(m_connection); }
    AWindowNeverTypedIn(const AWindowNeverTypedIn &) = delete;
    AWindowNeverTypedIn &operator=(const AWindowNeverTypedIn &) = delete;

    xcb_window_t window() const { return m_window; }

    // In front of the others, as a pager puts it there; a window manager may have opened it
    // below the window with the keyboard, as no act of the user's made it.
    void putInFront()
    {
        constexpr quint32 fromAPager = 2;
        askWindowManager(m_connection,
                         m_window,
                         "_NET_RESTACK_WINDOW",
                         {fromAPager, XCB_NONE, XCB_STACK_MODE_ABOVE, 0, 0});
    }

    int keysReceived()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & ~0x80) == XCB_KEY_PRESS)
                ++m_keys;
            std::free(event);
        }
        return m_keys;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window = XCB_NONE;
    int m_keys = 0;
};

// The desktop as a person sees it, for a failure's message: where the keyboard is (the X focus,
// the active window, ours), where the pointer is, and the windows from the bottom of the stack to
// its top, those the row knows by name.
class DesktopLook
{
public:
    explicit DesktopLook(WindowManager &windowManager)
        : m_windowManager(windowManager)
        , m_connection(xcb_connect(nullptr, nullptr), &xcb_disconnect)
    { }

    void name(xcb_window_t window, const QString &name) { m_names.append({window, name}); }

    QString operator()()
    {
        QString pointer = u"unknown"_qs;
        if (!xcb_connection_has_error(m_connection.get())) {
            const xcb_window_t root
                    = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data->root;
            const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
                    xcb_query_pointer_reply(m_connection.get(),
                                            xcb_query_pointer(m_connection.get(), root),
                                            nullptr),
                    &std::free);
            if (reply)
                pointer = QStringLiteral("%1,%2 over 0x%3")
                                  .arg(reply->root_x)
                                  .arg(reply->root_y)
                                  .arg(reply->child, 0, 16);
        }
        QStringList stack;
        for (const xcb_window_t window : m_windowManager.stacking()) {
            QString label = QStringLiteral("0x%1").arg(window, 0, 16);
            for (const auto &[known, name] : std::as_const(m_names)) {
                if (known == window)
                    label += u' ' + name;
            }
            stack.append(label);
        }
        return whereTheKeyboardIs(m_windowManager) + u"; the pointer at "_qs + pointer
                + u"; the stack from the bottom: "_qs + stack.join(u", "_qs);
    }

private:
    WindowManager &m_windowManager;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_connection;
    QList<std::pair<xcb_window_t, QString>> m_names;
};

// A point on the title bar the window manager drew above our window: the middle of the frame's
// width, half way down from the frame's top to the window's own.
std::optional<QPoint> titleBarOf(WindowManager &windowManager, const QWidget *window)
{
    const xcb_window_t id = windowOf(window);
    const QRect frame = windowManager.frame(id);
    const QPoint client = windowManager.position(id);
    if (frame.isEmpty() || client.y() - frame.top() < 8)
        return std::nullopt;
    return QPoint(frame.center().x(), (frame.top() + client.y()) / 2);
}

// Runs `busy` in a call queued on our main thread's loop, which it holds meanwhile, and returns
// once it has run: what the X server sends meanwhile waits for Qt.
void whileOurMainThreadIsHeld(const std::function<void()> &busy)
{
    bool ran = false;
    QTimer::singleShot(0, qApp, [&] {
        busy();
        ran = true;
    });
    (void)waitUntil([&] { return ran; });
}

// What Quillstem goes through as the user clicks.
enum class WhileClicked {
    // Nothing: it reads the press as it comes.
    nothing,
    // Its main thread is held 0.3 s.
    mainThreadHeld,
    // Its main thread is held 0.3 s, and the pointer moves on a pixel 150 ms after the release.
    mainThreadHeldMovedOn,
    // The whole process is stopped 0.3 s (SIGSTOP, then SIGCONT), its reading thread included.
    processStopped,
};

// Clicks there while Quillstem goes through `meanwhile`, and types `typedAfter` at once after it;
// returns once that is done and Quillstem runs again.
void clickWhile(QPoint at,
                std::chrono::milliseconds held,
                WhileClicked meanwhile,
                const QList<xcb_keycode_t> &typedAfter = {})
{
    constexpr std::chrono::milliseconds stopped(300);
    switch (meanwhile) {
    case WhileClicked::nothing: {
        std::atomic_bool done = false;
        std::thread clicking([&] {
            clickOnItsOwnConnection(at, held, false, typedAfter);
            done = true;
        });
        (void)QuillstemTest::waitUntil([&] { return done.load(); });
        clicking.join();
        return;
    }
    case WhileClicked::mainThreadHeld:
        whileOurMainThreadIsHeld([&] {
            clickOnItsOwnConnection(at, held, false, typedAfter);
            std::this_thread::sleep_for(stopped);
        });
        return;
    case WhileClicked::mainThreadHeldMovedOn:
        whileOurMainThreadIsHeld([&] {
            clickOnItsOwnConnection(at, held, true, typedAfter);
            std::this_thread::sleep_for(stopped - held);
        });
        return;
    case WhileClicked::processStopped:
        whileThisProcessIsStopped(stopped,
                                  [&] { clickOnItsOwnConnection(at, held, false, typedAfter); });
        return;
    }
}

// Holds our main thread for `slow` as the window is about to show, the first time, as a window
// slow to build does; `meanwhile` is what the user does on the desktop as it is held.
class HoldAsItShows final : public QObject
{
public:
    HoldAsItShows(QWidget *window,
                  std::chrono::milliseconds slow,
                  bool &held,
                  std::function<void()> meanwhile = {})
        : m_window(window)
        , m_slow(slow)
        , m_held(held)
        , m_meanwhile(std::move(meanwhile))
    {
        qApp->installEventFilter(this);
    }
    ~HoldAsItShows() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == m_window && !m_held) {
            m_held = true;
            const auto until = std::chrono::steady_clock::now() + m_slow;
            if (m_meanwhile)
                m_meanwhile();
            std::this_thread::sleep_until(until);
        }
        return false;
    }

private:
    QWidget *m_window;
    std::chrono::milliseconds m_slow;
    bool &m_held;
    std::function<void()> m_meanwhile;
};

// The top-level windows named so, as xwininfo -root -children lists them.
QList<xcb_window_t> windowsNamed(xcb_connection_t *connection, const QByteArray &name)
{
    QList<xcb_window_t> named;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr),
            &std::free);
    if (!tree)
        return named;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int each = 0; each < xcb_query_tree_children_length(tree.get()); ++each) {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> title(
                xcb_get_property_reply(connection,
                                       xcb_get_property(connection,
                                                        0,
                                                        children[each],
                                                        XCB_ATOM_WM_NAME,
                                                        XCB_ATOM_STRING,
                                                        0,
                                                        64),
                                       nullptr),
                &std::free);
        if (title
            && QByteArray(static_cast<const char *>(xcb_get_property_value(title.get())),
                          xcb_get_property_value_length(title.get()))
                    == name)
            named.append(children[each]);
    }
    return named;
}

// The window managers a row runs under: openbox always, metacity where it is installed.
void underEachWindowManager(const char *row, const std::function<void(QTestData &)> &columns = {})
{
    for (const QString &name : {u"openbox"_qs, u"metacity"_qs}) {
        QTestData &data = QTest::addRow("%s; %s", row, qPrintable(name)) << name;
        if (columns)
            columns(data);
    }
}

// The user typed "one" in the configuration window's arguments, then clicked into the terminal,
// where the window manager has them now. Empty, or the step that failed; `arguments` is the field
// typed in.
QString typedInOursThenInTheTerminal(HeldBuildsApplication &application,
                                     WindowManager &windowManager,
                                     KeyboardClient &keyboard,
                                     DesktopLook &look,
                                     OtherProgram &terminal,
                                     QPlainTextEdit *&arguments)
{
    look.name(terminal.window(), u"(the terminal)"_qs);
    if (const QString inTheTerminal = userInTheTerminal(windowManager, terminal);
        !inTheTerminal.isEmpty())
        return inTheTerminal;
    application.coordinator->showConfigurationWindow();
    QWidget *window = application.configurationWindow->window();
    if (!QTest::qWaitForWindowActive(window) || !windowManager.roundTrip())
        return u"the configuration window did not come: "_qs + look();
    look.name(windowOf(window), u"(the configuration window)"_qs);
    arguments = clickIntoTheArguments(keyboard, window);
    if (!arguments)
        return u"no click into the arguments: "_qs + look();
    typeAtAPersonsPace(keyboard, u"one"_qs);
    if (!QuillstemTest::waitUntil([&] { return arguments->toPlainText() == u"one"; }))
        return u"the arguments hold "_qs + arguments->toPlainText();
    if (!terminal.takeKeyboard(OtherProgram::Activation::click)
        || !windowManager.userIsIn(terminal.window()))
        return u"the click into the terminal did not take the keyboard there: "_qs + look();
    return {};
}

} // namespace

WindowManager *TestKeysPassedOn::windowManagerNamed(const QString &name, QString &why)
{
    if (m_windowManager && m_running == name)
        return m_windowManager.get();
    m_windowManager.reset();
    m_running.clear();
    if (QStandardPaths::findExecutable(name).isEmpty()) {
        why = name + u" is not installed (scripts/install-packages)"_qs;
        return nullptr;
    }
    qputenv("QUILLSTEM_TEST_WINDOW_MANAGER", name.toUtf8());
    const auto unset = qScopeGuard([] { qunsetenv("QUILLSTEM_TEST_WINDOW_MANAGER"); });
    auto started = std::make_unique<WindowManager>();
    why = started->start();
    if (!why.isEmpty())
        return nullptr;
    m_windowManager = std::move(started);
    m_running = name;
    return m_windowManager.get();
}

void TestKeysPassedOn::cleanup()
{
    // What a row's windows left to do as they went is done before the next row's take their ids.
    if (m_windowManager)
        QVERIFY(m_windowManager->roundTrip());
}

void TestKeysPassedOn::cleanupTestCase()
{
    m_windowManager.reset();
}

void TestKeysPassedOn::theKeysGoOnWhereTheUserTypedBefore_data()
{
    QTest::addColumn<QString>("windowManagerName");
    QTest::addColumn<Besides>("besides");

    const auto besides = [](Besides what) {
        return [what](QTestData &data) {
            data << what;
        };
    };
    underEachWindowManager("the failed panel up", besides(Besides::theFailedPanel));
    underEachWindowManager("a window kept above all others, never typed in",
                           besides(Besides::aWindowKeptAbove));
    underEachWindowManager("a window on top that takes no input",
                           besides(Besides::aWindowTakingNoInput));
    underEachWindowManager("the user came to the terminal from the configuration window",
                           besides(Besides::theConfigurationWindowTypedIn));
    underEachWindowManager("the failed panel closed right as the terminal closes",
                           besides(Besides::theFailedPanelClosingWithIt));
    underEachWindowManager("the panel of a run still building up",
                           besides(Besides::theBuildingPanel));
    underEachWindowManager("the desktop shown and the windows brought back before",
                           besides(Besides::theDesktopShownAndBack));
    underEachWindowManager("a trip to another workspace and back before",
                           besides(Besides::aWorkspaceTripAndBack));
    // Metacity may send its offer to the window destroyed already, which no client hears.
    QTest::addRow("the failed panel closed by the user right as the terminal closes; openbox")
            << u"openbox"_qs << Besides::theFailedPanelClosedWithIt;
}

// The user typed in one terminal, then in another in front of it; the failed panel came
// meanwhile. The one in front closes (as on `exit`) and the user types on without a click.
void TestKeysPassedOn::theKeysGoOnWhereTheUserTypedBefore()
{
    QFETCH(QString, windowManagerName);
    QFETCH(Besides, besides);
    QString why;
    WindowManager *started = windowManagerNamed(windowManagerName, why);
    if (!started)
        QSKIP(qPrintable(why));
    WindowManager &windowManager = *started;
    HeldBuildsApplication application;
    QVERIFY(application.run && application.configurationWindow);
    const auto letTheRunsEnd = qScopeGuard([&] { application.letTheRunsEnd(); });
    KeyboardClient keyboard;
    DesktopLook look(windowManager);

    // The first terminal, typed in.
    OtherProgram before(besideThePanel().adjusted(40, 40, 40, 40));
    look.name(before.window(), u"(the terminal typed in before)"_qs);
    const QString inTheFirst = userInTheTerminal(windowManager, before);
    QVERIFY2(inTheFirst.isEmpty(), qPrintable(inTheFirst));
    QList<xcb_keycode_t> typedBefore;
    typeAtAPersonsPace(keyboard, u"ls\r"_qs);
    typedBefore += keysOf(keyboard, u"ls\r"_qs);
    QVERIFY2(QuillstemTest::waitUntil([&] { return before.keysReceived() == typedBefore; }),
             qPrintable(look()));

    // Then, in some rows, our configuration window.
    QWidget *configuration = application.configurationWindow->window();
    QPlainTextEdit *arguments = nullptr;
    if (besides == Besides::theConfigurationWindowTypedIn) {
        application.coordinator->showConfigurationWindow();
        QVERIFY(QTest::qWaitForWindowActive(configuration));
        QVERIFY(windowManager.roundTrip());
        look.name(windowOf(configuration), u"(the configuration window)"_qs);
        arguments = clickIntoTheArguments(keyboard, configuration);
        QVERIFY2(arguments, qPrintable(look()));
        typeAtAPersonsPace(keyboard, u"one"_qs);
        QVERIFY2(QuillstemTest::waitUntil([&] { return arguments->toPlainText() == u"one"; }),
                 qPrintable(arguments->toPlainText() + u"; "_qs + look()));
    }

    // The second terminal, in front, clicked into and typed in.
    OtherProgram closing(besideThePanel());
    look.name(closing.window(), u"(the terminal in front)"_qs);
    const QString inTheSecond = userInTheTerminal(windowManager, closing);
    QVERIFY2(inTheSecond.isEmpty(), qPrintable(inTheSecond));
    typeAtAPersonsPace(keyboard, u"make\r"_qs);
    QVERIFY2(QuillstemTest::waitUntil(
                     [&] { return closing.keysReceived() == keysOf(keyboard, u"make\r"_qs); }),
             qPrintable(look()));

    // In some rows, the user's trip away from both terminals and back.
    if (besides == Besides::theDesktopShownAndBack || besides == Besides::aWorkspaceTripAndBack) {
        const bool away = besides == Besides::theDesktopShownAndBack
                ? windowManager.showTheDesktop(true)
                : windowManager.switchToWorkspace(1);
        QVERIFY2(away, qPrintable(u"the user could not go away: "_qs + look()));
        // Metacity names the workspace shown before it has unmapped the windows it leaves.
        QVERIFY2(QuillstemTest::waitUntil([&] {
                     return !windowManager.isMapped(before.window())
                             && !windowManager.isMapped(closing.window());
                 }),
                 qPrintable(u"the terminals are still shown: "_qs + look()));
        const bool back = besides == Besides::theDesktopShownAndBack
                ? windowManager.showTheDesktop(false)
                : windowManager.switchToWorkspace(0);
        QVERIFY2(back && QuillstemTest::waitUntil([&] {
                     return windowManager.isMapped(before.window())
                             && windowManager.isMapped(closing.window());
                 }),
                 qPrintable(u"the user could not come back: "_qs + look()));
        // Where the window manager left the keyboard, the user clicks into the terminal in front.
        if (!windowManager.userIsIn(closing.window())) {
            const QString inItAgain = userInTheTerminal(windowManager, closing);
            QVERIFY2(inItAgain.isEmpty(), qPrintable(inItAgain));
        }
    }

    // Another program's window the user never typed in, on top.
    std::unique_ptr<AWindowNeverTypedIn> neverTypedIn;
    if (besides == Besides::aWindowKeptAbove || besides == Besides::aWindowTakingNoInput) {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect geometry(area.bottomRight() - QPoint(300, 220), QSize(240, 160));
        neverTypedIn = std::make_unique<AWindowNeverTypedIn>(
                besides == Besides::aWindowKeptAbove ? AWindowNeverTypedIn::Kind::keptAbove
                                                     : AWindowNeverTypedIn::Kind::takesNoInput,
                geometry);
        look.name(neverTypedIn->window(), u"(the window never typed in)"_qs);
        QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                     return windowManager.isMapped(neverTypedIn->window());
                 }),
                 qPrintable(u"the window never typed in never came up: "_qs + look()));
        // One kept above lies above the other programs' windows as it is; one that takes no
        // input is put in front of them. Our failed panel comes above both.
        if (besides == Besides::aWindowTakingNoInput)
            neverTypedIn->putInFront();
        QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                     return windowManager.isMapped(neverTypedIn->window())
                             && windowManager.isAbove(neverTypedIn->window(), closing.window())
                             && (besides != Besides::aWindowKeptAbove
                                 || windowManager.staysAbove(neverTypedIn->window()));
                 }),
                 qPrintable(u"the window never typed in is not on top: "_qs + look()));
        QVERIFY2(windowManager.userIsIn(closing.window()), qPrintable(look()));
    }

    // The run fails as the user types in the terminal in front (in one row it builds on): its
    // panel is up, above, without the keyboard.
    QVERIFY(besides == Besides::theBuildingPanel ? application.startBuilding()
                                                 : application.failOnce(windowManager));
    RunProgressPanelWindow *panel = application.run->window();
    look.name(windowOf(panel), u"(the failed panel)"_qs);
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return windowManager.isMapped(windowOf(panel)) && closing.hasKeyboard();
             }),
             qPrintable(look()));
    if (neverTypedIn && besides == Besides::aWindowKeptAbove)
        QVERIFY2(windowManager.isAbove(neverTypedIn->window(), before.window()),
                 qPrintable(look()));
    const HeldBuildsApplication::Effects effectsBefore = application.effects();
    const KeysReachingOurs reaching;

    // The terminal in front closes as it reads `exit`; in one row the failed panel goes with it.
    typeAtAPersonsPace(keyboard, u"exit"_qs);
    keyboard.tap(XK_Return);
    keyboard.sync();
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 return closing.keysReceived() == keysOf(keyboard, u"make\rexit\r"_qs);
             }),
             qPrintable(look()));
    closing.close();
    // The panel goes by itself (an agent's run stopped, a command-line panel closing itself): it
    // is ordered out, its window kept for the next run.
    if (besides == Besides::theFailedPanelClosingWithIt)
        panel->hide();
    else if (besides == Besides::theFailedPanelClosedWithIt)
        panel->close();
    // The window manager handles the close, and the user types on without a click, the next key
    // a person's gap after the Return that closed it: every key reaches where the keyboard went.
    QVERIFY2(windowManager.roundTrip(), qPrintable(look()));
    constexpr int personsGapMs = 120;
    QTest::qWait(personsGapMs);
    const QString typed = u"pwd\r"_qs;
    typeAtAPersonsPace(keyboard, typed);
    QVERIFY(windowManager.roundTrip());
    const QString after = look();

    if (besides == Besides::theConfigurationWindowTypedIn) {
        // Back to the configuration window, which holds what is typed and says so: no key
        // reached a program the user did not choose.
        QVERIFY2(QuillstemTest::waitUntil(
                         [&] { return hasTheKeyboard(windowManager, configuration); }),
                 qPrintable(u"the configuration window did not get the keyboard back: "_qs
                            + look()));
        QVERIFY2(QuillstemTest::waitUntil([&] {
                     const HeldKeysNotice *notice = HeldKeysNotice::of(configuration);
                     return notice && notice->isVisible();
                 }),
                 qPrintable(u"no held-keys line: "_qs + look()));
        QVERIFY2(before.keysReceived() == typedBefore,
                 qPrintable(QStringLiteral("the terminal typed in before got %1 keys after the "
                                           "close; %2")
                                    .arg(before.keysReceived().size() - typedBefore.size())
                                    .arg(after)));
        QVERIFY2(arguments->toPlainText() == u"one",
                 qPrintable(arguments->toPlainText() + u"; "_qs + after));
        for (const KeysReachingOurs::Reached &each : reaching.keys())
            QVERIFY2(!each.acted,
                     qPrintable(QKeySequence(each.key).toString() + u" acted in "_qs + each.window
                                + u"; "_qs + after));
    } else {
        // Every key reached the terminal typed in before, none one of ours or the window never
        // typed in.
        typedBefore += keysOf(keyboard, typed);
        QVERIFY2(QuillstemTest::waitUntil([&] { return before.keysReceived() == typedBefore; }),
                 qPrintable(QStringLiteral("the terminal typed in before got %1 keys of %2 "
                                           "typed after the close; then: %3; now: %4")
                                    .arg(before.keysReceived().size() - 3)
                                    .arg(typed.size())
                                    .arg(after)
                                    .arg(look())));
        QVERIFY2(before.hasKeyboard(), qPrintable(look()));
        if (neverTypedIn)
            QVERIFY2(neverTypedIn->keysReceived() == 0,
                     qPrintable(QStringLiteral("the window never typed in got %1 keys; %2")
                                        .arg(neverTypedIn->keysReceived())
                                        .arg(after)));
        QVERIFY2(reaching.keys().isEmpty(),
                 qPrintable(QStringLiteral("%1 keys reached ours (%2); %3")
                                    .arg(reaching.keys().size())
                                    .arg(reaching.keys().isEmpty()
                                                 ? QString()
                                                 : reaching.keys().constFirst().window)
                                    .arg(after)));
    }
    const HeldBuildsApplication::Effects effectsAfter = application.effects();
    QVERIFY2(effectsAfter == effectsBefore,
             qPrintable(u"before: "_qs + effectsBefore.describe() + u"\nafter: "_qs
                        + effectsAfter.describe() + u"\n"_qs + after));
}

void TestKeysPassedOn::aTitleBarClickGivesItsWindowTheKeys_data()
{
    QTest::addColumn<QString>("windowManagerName");
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<int>("meanwhile");
    const auto held = [](int ms, WhileClicked meanwhile) {
        return [ms, meanwhile](QTestData &data) {
            data << ms << int(meanwhile);
        };
    };
    underEachWindowManager("a hand's click", held(100, WhileClicked::nothing));
    underEachWindowManager("a script's click", held(1, WhileClicked::nothing));
    underEachWindowManager("a hand's click, our main thread held",
                           held(100, WhileClicked::mainThreadHeld));
    underEachWindowManager("a hand's click held 150 ms, our main thread held, a pixel's move after",
                           held(150, WhileClicked::mainThreadHeldMovedOn));
    underEachWindowManager("a hand's click, Quillstem stopped",
                           held(100, WhileClicked::processStopped));
    underEachWindowManager("a script's click, Quillstem stopped",
                           held(1, WhileClicked::processStopped));
}

// The user left the configuration window for the terminal, then clicks its title bar, as a hand
// or a script does, while Quillstem reads presses at once, is busy or is stopped: the press is
// read after its release, and counts for where it was made. The window comes forward with the
// keys, and the keys typed next act there.
void TestKeysPassedOn::aTitleBarClickGivesItsWindowTheKeys()
{
    QFETCH(QString, windowManagerName);
    QFETCH(int, heldMs);
    QFETCH(int, meanwhile);
    QString why;
    WindowManager *started = windowManagerNamed(windowManagerName, why);
    if (!started)
        QSKIP(qPrintable(why));
    WindowManager &windowManager = *started;
    HeldBuildsApplication application;
    QVERIFY(application.configurationWindow);
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    DesktopLook look(windowManager);
    QPlainTextEdit *arguments = nullptr;
    const QString typed = typedInOursThenInTheTerminal(
            application, windowManager, keyboard, look, terminal, arguments);
    QVERIFY2(typed.isEmpty(), qPrintable(typed));
    QWidget *window = application.configurationWindow->window();
    typeAtAPersonsPace(keyboard, u"ls\r"_qs);
    const std::optional<QPoint> titleBar = titleBarOf(windowManager, window);
    QVERIFY2(titleBar, qPrintable(u"no title bar: "_qs + look()));
    const KeysReachingOurs reaching;

    clickWhile(*titleBar, std::chrono::milliseconds(heldMs), WhileClicked(meanwhile));

    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return hasTheKeyboard(windowManager, window);
             }),
             qPrintable(look()));
    typeAtAPersonsPace(keyboard, u"two"_qs);
    QVERIFY2(QuillstemTest::waitUntil([&] { return arguments->toPlainText() == u"onetwo"; }),
             qPrintable(arguments->toPlainText() + u"; dropped: "_qs + reaching.dropped() + u"; "_qs
                        + look()));
    QVERIFY2(reaching.dropped().isEmpty(), qPrintable(reaching.dropped()));
    QVERIFY2(HeldKeysNotice::of(window) == nullptr, qPrintable(look()));
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(terminal.keysReceived() == keysOf(keyboard, u"ls\r"_qs),
             qPrintable(QStringLiteral("the terminal got %1 keys of 3; %2")
                                .arg(terminal.keysReceived().size())
                                .arg(look())));
}

void TestKeysPassedOn::keysTypedWithAClickWhileStoppedAct_data()
{
    QTest::addColumn<QString>("windowManagerName");
    QTest::addColumn<int>("heldMs");
    // Into the arguments themselves, after another click in the terminal; else on the title bar.
    QTest::addColumn<bool>("intoTheField");
    const auto row = [](int heldMs, bool intoTheField) {
        return [heldMs, intoTheField](QTestData &data) {
            data << heldMs << intoTheField;
        };
    };
    underEachWindowManager("a hand's click on the title bar", row(100, false));
    underEachWindowManager("a script's click on the title bar", row(1, false));
    underEachWindowManager("a click in the terminal, then a hand's into the arguments",
                           row(100, true));
}

// The user clicks the configuration window's title bar, or clicks in the terminal once more and
// then into the window's arguments, and types on at once, all while Quillstem is stopped: as it
// goes on, the window manager's focus change and the keys come in beside the presses, on another
// connection; they are judged once the presses made before them are read, in the order the
// server made them, and every key acts.
void TestKeysPassedOn::keysTypedWithAClickWhileStoppedAct()
{
    QFETCH(QString, windowManagerName);
    QFETCH(int, heldMs);
    QFETCH(bool, intoTheField);
    QString why;
    WindowManager *started = windowManagerNamed(windowManagerName, why);
    if (!started)
        QSKIP(qPrintable(why));
    WindowManager &windowManager = *started;
    HeldBuildsApplication application;
    QVERIFY(application.configurationWindow);
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    DesktopLook look(windowManager);
    QPlainTextEdit *arguments = nullptr;
    const QString typed = typedInOursThenInTheTerminal(
            application, windowManager, keyboard, look, terminal, arguments);
    QVERIFY2(typed.isEmpty(), qPrintable(typed));
    QWidget *window = application.configurationWindow->window();
    const std::optional<QPoint> titleBar = titleBarOf(windowManager, window);
    QVERIFY2(titleBar, qPrintable(u"no title bar: "_qs + look()));
    const std::optional<QPoint> inTheTerminal = terminal.whereToClick();
    QVERIFY2(inTheTerminal, qPrintable(u"the terminal is not ready for a click: "_qs + look()));
    // Below the text, which puts the cursor at its end.
    const QPoint intoTheArguments
            = arguments->mapToGlobal(QPoint(arguments->width() / 2, arguments->height() - 4));
    const KeysReachingOurs reaching;

    const QList<xcb_keycode_t> two = keysOf(keyboard, u"two"_qs);
    const std::chrono::milliseconds held(heldMs);
    if (intoTheField) {
        whileThisProcessIsStopped(std::chrono::milliseconds(300), [&] {
            clickOnItsOwnConnection(*inTheTerminal, held);
            clickOnItsOwnConnection(intoTheArguments, held, false, two);
        });
    } else {
        clickWhile(*titleBar, held, WhileClicked::processStopped, two);
    }

    QVERIFY2(QuillstemTest::waitUntil([&] { return arguments->toPlainText() == u"onetwo"; }),
             qPrintable(arguments->toPlainText() + u"; dropped: "_qs + reaching.dropped() + u"; "_qs
                        + look()));
    QVERIFY2(reaching.dropped().isEmpty(), qPrintable(reaching.dropped()));
    QVERIFY2(HeldKeysNotice::of(window) == nullptr, qPrintable(look()));
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(terminal.keysReceived().isEmpty(),
             qPrintable(QStringLiteral("the terminal got %1 keys; %2")
                                .arg(terminal.keysReceived().size())
                                .arg(look())));
}

void TestKeysPassedOn::aClickInAnotherProgramOverOursWhileStoppedIsNotOurs_data()
{
    QTest::addColumn<QString>("windowManagerName");
    QTest::addColumn<int>("heldMs");
    const auto held = [](int ms) {
        return [ms](QTestData &data) {
            data << ms;
        };
    };
    underEachWindowManager("a hand's click", held(100));
    underEachWindowManager("a script's click", held(1));
}

// The configuration window, typed in and maximized, lies under the terminal over the screen's
// top-left corner; the user clicks in the terminal once more and types, all while Quillstem is
// stopped. The press, read after its release, is no choice of ours: the keys reach the terminal.
// As it closes, the keyboard goes back to the configuration window, which holds what is typed.
void TestKeysPassedOn::aClickInAnotherProgramOverOursWhileStoppedIsNotOurs()
{
    QFETCH(QString, windowManagerName);
    QFETCH(int, heldMs);
    QString why;
    WindowManager *started = windowManagerNamed(windowManagerName, why);
    if (!started)
        QSKIP(qPrintable(why));
    WindowManager &windowManager = *started;
    HeldBuildsApplication application;
    QVERIFY(application.configurationWindow);
    OtherProgram terminal(besideThePanel().adjusted(40, 40, 40, 40));
    KeyboardClient keyboard;
    DesktopLook look(windowManager);
    QPlainTextEdit *arguments = nullptr;
    const QString typed = typedInOursThenInTheTerminal(
            application, windowManager, keyboard, look, terminal, arguments);
    QVERIFY2(typed.isEmpty(), qPrintable(typed));
    QWidget *window = application.configurationWindow->window();
    QVERIFY2(windowManager.maximize(windowOf(window)),
             qPrintable(u"the configuration window is not over the corner: "_qs + look()));
    // Metacity raises the window it maximizes: the user brings the terminal back in front.
    if (!windowManager.isAbove(terminal.window(), windowOf(window)))
        QVERIFY2(terminal.takeKeyboard(OtherProgram::Activation::taskSwitcher)
                         && QuillstemTest::waitUntil([&] {
                                return windowManager.isAbove(terminal.window(), windowOf(window));
                            }),
                 qPrintable(u"the terminal did not come back in front: "_qs + look()));
    QVERIFY2(windowManager.isAbove(terminal.window(), windowOf(window))
                     && windowManager.userIsIn(terminal.window()),
             qPrintable(look()));
    const std::optional<QPoint> inTheTerminal = terminal.whereToClick();
    QVERIFY2(inTheTerminal, qPrintable(u"the terminal is not ready for a click: "_qs + look()));
    const HeldBuildsApplication::Effects effectsBefore = application.effects();
    const KeysReachingOurs reaching;

    const QString typedInTheTerminal = u"ls\r"_qs;
    clickWhile(*inTheTerminal,
               std::chrono::milliseconds(heldMs),
               WhileClicked::processStopped,
               keysOf(keyboard, typedInTheTerminal));
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 return terminal.keysReceived() == keysOf(keyboard, typedInTheTerminal);
             }),
             qPrintable(QStringLiteral("the terminal got %1 keys of 3; %2")
                                .arg(terminal.keysReceived().size())
                                .arg(look())));
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(reaching.keys().isEmpty() && windowManager.userIsIn(terminal.window())
                     && windowManager.isAbove(terminal.window(), windowOf(window)),
             qPrintable(look()));

    // The terminal closes; the keys typed a person's gap later hold in the configuration window.
    terminal.close();
    QVERIFY(windowManager.roundTrip());
    constexpr int personsGapMs = 120;
    QTest::qWait(personsGapMs);
    typeAtAPersonsPace(keyboard, u"pwd\r"_qs);
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(QuillstemTest::waitUntil([&] { return reaching.keys().size() == 4; }),
             qPrintable(QStringLiteral("%1 keys of 4 reached ours; %2")
                                .arg(reaching.keys().size())
                                .arg(look())));
    for (const KeysReachingOurs::Reached &each : reaching.keys())
        QVERIFY2(!each.acted,
                 qPrintable(QKeySequence(each.key).toString() + u" acted in "_qs + each.window
                            + u"; "_qs + look()));
    QCOMPARE(arguments->toPlainText(), u"one"_qs);
    const HeldBuildsApplication::Effects effectsAfter = application.effects();
    QVERIFY2(effectsAfter == effectsBefore,
             qPrintable(u"before: "_qs + effectsBefore.describe() + u"\nafter: "_qs
                        + effectsAfter.describe() + u"\n"_qs + look()));
}

void TestKeysPassedOn::settingsOpenedByAKeyWhileStoppedActs_data()
{
    // Under openbox only: metacity takes the keyboard from the window with it at a click on a
    // window that takes none (it gives it to a window of its own), and Ctrl+, then reaches nothing
    // of ours.
    QTest::addColumn<QString>("windowManagerName");
    QTest::newRow("a click on a clock, then Ctrl+, in the configuration window; openbox")
            << u"openbox"_qs;
}

// The user, typing in the configuration window, clicks a clock another program shows (it takes
// no keyboard, so the keys stay with us), then presses Ctrl+, for Settings, all while Quillstem
// is stopped: read all at once as it goes on, the click came first, and Settings, asked for
// after it, comes with the keyboard; the keys typed there act.
void TestKeysPassedOn::settingsOpenedByAKeyWhileStoppedActs()
{
    QFETCH(QString, windowManagerName);
    QString why;
    WindowManager *started = windowManagerNamed(windowManagerName, why);
    if (!started)
        QSKIP(qPrintable(why));
    WindowManager &windowManager = *started;
    HeldBuildsApplication application;
    QVERIFY(application.configurationWindow);
    OtherProgram terminal(besideThePanel());
    AWindowNeverTypedIn clock(AWindowNeverTypedIn::Kind::takesNoInput, QRect(10, 10, 120, 80));
    KeyboardClient keyboard;
    DesktopLook look(windowManager);
    look.name(clock.window(), u"(the clock)"_qs);
    QPlainTextEdit *arguments = nullptr;
    const QString typed = typedInOursThenInTheTerminal(
            application, windowManager, keyboard, look, terminal, arguments);
    QVERIFY2(typed.isEmpty(), qPrintable(typed));
    QWidget *window = application.configurationWindow->window();
    QVERIFY2(clickIntoTheArguments(keyboard, window) == arguments && windowManager.roundTrip()
                     && QuillstemTest::waitUntil(
                             [&] { return hasTheKeyboard(windowManager, window); }),
             qPrintable(u"back in the configuration window: "_qs + look()));
    clock.putInFront();
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return windowManager.isMapped(clock.window());
             }),
             qPrintable(u"the clock never showed: "_qs + look()));
    const QPoint onTheClock = windowManager.frame(clock.window()).center();
    const xcb_keycode_t control = keyboard.code(XK_Control_L);
    const xcb_keycode_t comma = keyboard.code(XK_comma);
    whileThisProcessIsStopped(std::chrono::milliseconds(300), [&] {
        clickOnItsOwnConnection(onTheClock, std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        controlOnItsOwnConnection(control, comma);
    });

    // Built as Ctrl+, asks for it.
    QWidget *settings = nullptr;
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 const auto controller = std::dynamic_pointer_cast<SettingsWindowController>(
                         application.coordinator->window(AppWindows::settings));
                 settings = controller ? controller->window() : nullptr;
                 return settings && settings->isVisible() && settings->windowHandle()
                         && windowManager.isMapped(windowOf(settings));
             }),
             qPrintable(u"Settings never came: "_qs + look()));
    look.name(windowOf(settings), u"(Settings)"_qs);
    const KeysReachingOurs reaching;
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return hasTheKeyboard(windowManager, settings);
             }),
             qPrintable(u"Settings never had the keyboard: "_qs + look()));
    typeAtAPersonsPace(keyboard, u"\t\t"_qs);
    QVERIFY2(QuillstemTest::waitUntil([&] { return reaching.keys().size() >= 2; }),
             qPrintable(look()));
    QVERIFY2(reaching.dropped().isEmpty(),
             qPrintable(u"held: "_qs + reaching.dropped() + u"; "_qs + look()));
    for (const KeysReachingOurs::Reached &each : reaching.keys())
        QCOMPARE(each.window, settings->objectName());
    QVERIFY2(HeldKeysNotice::of(settings) == nullptr, qPrintable(look()));
    QVERIFY(windowManager.roundTrip());
    QCOMPARE(clock.keysReceived(), 0);
    QVERIFY2(terminal.keysReceived().isEmpty(), "keys typed in ours reached the terminal");
}

void TestKeysPassedOn::aWindowSlowToOpenFromTheMenuGetsOnlyItsKeys_data()
{
    QTest::addColumn<QString>("windowManagerName");
    // The user clicks back into the terminal as it is slow, and types on there.
    QTest::addColumn<bool>("backToTheTerminal");
    const auto back = [](bool backToTheTerminal) {
        return [backToTheTerminal](QTestData &data) {
            data << backToTheTerminal;
        };
    };
    underEachWindowManager("Configure… from the status item's menu, 2.5 s to open", back(false));
    underEachWindowManager("Configure… from the status item's menu, 2.5 s to open, the user back "
                           "in the terminal meanwhile",
                           back(true));
}

// The user picks Configure… from the status item's menu while they are in the terminal, and the
// configuration window takes 2.5 s to come up (our main thread held as it is about to show it).
// Where the user waits for it, it comes with the keyboard, and the first keys typed there act.
// Where they click back into the terminal meanwhile and type on there, it comes without the
// keyboard, and every key reaches the terminal, those typed as it comes up too.
void TestKeysPassedOn::aWindowSlowToOpenFromTheMenuGetsOnlyItsKeys()
{
    QFETCH(QString, windowManagerName);
    QFETCH(bool, backToTheTerminal);
    QString why;
    WindowManager *started = windowManagerNamed(windowManagerName, why);
    if (!started)
        QSKIP(qPrintable(why));
    WindowManager &windowManager = *started;
    const std::unique_ptr<SystemTray> tray = aTrayInTheCorner();
    QVERIFY(tray);
    HeldBuildsApplication application(true);
    QVERIFY(application.configurationWindow);
    QVERIFY(application.coordinator->statusItemController()->statusItem());
    QVERIFY(tray->waitForIcon());
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    DesktopLook look(windowManager);
    look.name(terminal.window(), u"(the terminal)"_qs);
    const QString inTheTerminal = userInTheTerminal(windowManager, terminal);
    QVERIFY2(inTheTerminal.isEmpty(), qPrintable(inTheTerminal));
    const std::optional<QPoint> intoTheTerminal = terminal.whereToClick();
    QVERIFY2(intoTheTerminal, qPrintable(u"the terminal is not ready for a click: "_qs + look()));
    QWidget *window = application.configurationWindow->window();

    // The status item's menu, by the right button on its icon.
    const QPoint icon = tray->iconCentre();
    keyboard.click(icon.x(), icon.y(), 3);
    keyboard.sync();
    QMenu *menu = nullptr;
    QAction *configure = nullptr;
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                 if (!menu || !menu->isVisible())
                     return false;
                 for (QAction *action : menu->actions()) {
                     if (action->text().startsWith(u"Configure"_qs) && action->isEnabled())
                         configure = action;
                 }
                 return configure != nullptr && !menu->actionGeometry(configure).isEmpty();
             }),
             qPrintable(u"the menu never came up: "_qs + look()));

    // Building the window is slow: our main thread is held as it is about to show. In some rows
    // the user clicks back into the terminal meanwhile, and types there.
    bool held = false;
    const QString typedWhileHeld = u"ls"_qs;
    const QList<xcb_keycode_t> whileHeld = keysOf(keyboard, typedWhileHeld);
    const HoldAsItShows holding(window, std::chrono::milliseconds(2500), held, [&] {
        if (backToTheTerminal)
            clickOnItsOwnConnection(
                    *intoTheTerminal, std::chrono::milliseconds(100), false, whileHeld);
    });
    const QRect item = menu->actionGeometry(configure);
    const HeldBuildsApplication::Effects effectsBefore = application.effects();
    const KeysReachingOurs reaching;
    clickAtAPersonsPace(keyboard, menu->mapToGlobal(item.center()));
    QVERIFY2(QuillstemTest::waitUntil([&] { return held; }),
             qPrintable(u"Configure… did not open the window: "_qs + look()));
    look.name(windowOf(window), u"(the configuration window)"_qs);

    if (backToTheTerminal) {
        // As it comes up, the user goes on typing; the keys reach the terminal, and the window
        // waits without the keyboard.
        QVERIFY2(QuillstemTest::waitUntil([&] { return windowManager.isMapped(windowOf(window)); }),
                 qPrintable(u"the window never came up: "_qs + look()));
        const QString typedAfter = u" -l\r"_qs;
        typeAtAPersonsPace(keyboard, typedAfter);
        QVERIFY(windowManager.roundTrip());
        const QList<xcb_keycode_t> typed = keysOf(keyboard, typedWhileHeld + typedAfter);
        QVERIFY2(QuillstemTest::waitUntil([&] { return terminal.keysReceived() == typed; }),
                 qPrintable(QStringLiteral("the terminal got %1 keys of %2; %3")
                                    .arg(terminal.keysReceived().size())
                                    .arg(typed.size())
                                    .arg(look())));
        QVERIFY2(terminal.hasKeyboard() && !hasTheKeyboard(windowManager, window),
                 qPrintable(look()));
        for (const KeysReachingOurs::Reached &each : reaching.keys())
            QVERIFY2(!each.acted,
                     qPrintable(QKeySequence(each.key).toString() + u" acted in "_qs + each.window
                                + u"; "_qs + look()));
        const HeldBuildsApplication::Effects effectsAfter = application.effects();
        QVERIFY2(effectsAfter == effectsBefore,
                 qPrintable(u"before: "_qs + effectsBefore.describe() + u"\nafter: "_qs
                            + effectsAfter.describe() + u"\n"_qs + look()));
        return;
    }

    // It comes with the keyboard; the first keys typed there act, and nothing says they are held.
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return hasTheKeyboard(windowManager, window);
             }),
             qPrintable(look()));
    const QWidget *focusBefore = window->focusWidget();
    typeAtAPersonsPace(keyboard, u"\t\t"_qs);
    QVERIFY2(QuillstemTest::waitUntil([&] { return reaching.keys().size() == 2; }),
             qPrintable(QStringLiteral("%1 keys of 2 reached it; %2")
                                .arg(reaching.keys().size())
                                .arg(look())));
    QVERIFY2(reaching.dropped().isEmpty(),
             qPrintable(u"held: "_qs + reaching.dropped() + u"; "_qs + look()));
    QVERIFY2(HeldKeysNotice::of(window) == nullptr, qPrintable(look()));
    QVERIFY(window->focusWidget() != focusBefore);
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(terminal.keysReceived().isEmpty(), "keys typed in ours reached the terminal");
}

// Another client ends the connection presses are read on (xkill on its window, as a person
// tidying the desktop may): that is said once, the connection is opened again, and a title bar
// chosen after that sends the keys there again.
void TestKeysPassedOn::pressesAreReadAgainAfterTheirConnectionIsEnded()
{
    QString why;
    WindowManager *started = windowManagerNamed(u"openbox"_qs, why);
    QVERIFY2(started, qPrintable(why));
    WindowManager &windowManager = *started;
    HeldBuildsApplication application;
    QVERIFY(application.configurationWindow);
    const auto connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>(
            xcb_connect(nullptr, nullptr), &xcb_disconnect);
    const QByteArray name("_QUILLSTEM_PRESS_READER");
    QList<xcb_window_t> readers;
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 readers = windowsNamed(connection.get(), name);
                 return readers.size() == 1;
             }),
             qPrintable(QStringLiteral("%1 windows named %2")
                                .arg(readers.size())
                                .arg(QString::fromLatin1(name))));
    const xcb_window_t first = readers.constFirst();

    // Ended by another client: said once (a second time fails the row), and opened again. The
    // new connection may get the ended one's ids: the window going tells the end.
    const quint32 structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection.get(), first, XCB_CW_EVENT_MASK, &structure);
    const QRegularExpression lost(u"^Presses on the desktop can no longer be read \\(.*\\)"_qs);
    QTest::ignoreMessage(QtWarningMsg, lost);
    QTest::failOnWarning(lost);
    QTest::ignoreMessage(QtInfoMsg, "Presses on the desktop are read again.");
    xcb_kill_client(connection.get(), first);
    xcb_flush(connection.get());
    bool ended = false;
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 while (xcb_generic_event_t *event = xcb_poll_for_event(connection.get())) {
                     ended = ended || (event->response_type & ~0x80) == XCB_DESTROY_NOTIFY;
                     std::free(event);
                 }
                 return ended;
             }),
             "the press reader's connection was not ended");
    QVERIFY2(QuillstemTest::waitUntil(
                     [&] {
                         readers = windowsNamed(connection.get(), name);
                         return readers.size() == 1;
                     },
                     hangBound(std::chrono::seconds(10))),
             qPrintable(QStringLiteral("%1 windows named so after the connection was ended")
                                .arg(readers.size())));

    // The user typed in the configuration window, went to the terminal, and comes back by the
    // title bar.
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    DesktopLook look(windowManager);
    QPlainTextEdit *arguments = nullptr;
    const QString typed = typedInOursThenInTheTerminal(
            application, windowManager, keyboard, look, terminal, arguments);
    QVERIFY2(typed.isEmpty(), qPrintable(typed));
    QWidget *window = application.configurationWindow->window();
    const std::optional<QPoint> titleBar = titleBarOf(windowManager, window);
    QVERIFY2(titleBar, qPrintable(u"no title bar: "_qs + look()));
    const KeysReachingOurs reaching;
    clickAtAPersonsPace(keyboard, *titleBar);
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return hasTheKeyboard(windowManager, window);
             }),
             qPrintable(look()));
    typeAtAPersonsPace(keyboard, u"two"_qs);
    QVERIFY2(QuillstemTest::waitUntil([&] { return arguments->toPlainText() == u"onetwo"; }),
             qPrintable(arguments->toPlainText() + u"; dropped: "_qs + reaching.dropped() + u"; "_qs
                        + look()));
    QVERIFY2(reaching.dropped().isEmpty(), qPrintable(reaching.dropped()));
}

QS_REGISTER_TEST(TestKeysPassedOn);

#include "tst_KeysPassedOn.moc"
