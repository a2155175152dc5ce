/*
 * Runs the main menu's key equivalents through a real X server. KeyboardClient types from a second
 * connection through XTest, so the keys arrive as a person's would. init() builds a new menu bar
 * and controller for each test, whose settings callback only counts calls. Most tests install the
 * menu, show and activate a window, type, and poll until the expected window change or count
 * appears. The whole class is skipped on any platform other than xcb.
 */
#include "App/ApplicationMenuBar.h"
#include "App/ApplicationMenuController.h"
#include "KeyboardClient.h"
#include "Platform/AppPaths.h"
#include "Services/RunLogStore.h"
#include "ViewModels/Log/LogWindowModel.h"
#include "Views/Log/LogWindowController.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// The main menu's key equivalents typed at the keyboard, in whichever of our windows has the
// focus, the way a person uses them on a desktop without a global menu bar.
class TestKeyEquivalents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void settingsOpenFromAFocusedTextField();
    void settingsOpenFromAWindowMadeBeforeTheMenu();
    void logWindowCloses_data();
    void logWindowCloses();
    void closeWindowClosesOnlyTheFocusedOne();
    void quitEndsTheApplication();

private:
    void activate(QWidget *window);

    std::unique_ptr<ApplicationMenuBar> m_menuBar;
    std::unique_ptr<ApplicationMenuController> m_menu;
    std::unique_ptr<KeyboardClient> m_keyboard;
    int m_settingsShows = 0;
};

void TestKeyEquivalents::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (the test is registered to run under xvfb-run)");
}

// The controller gets the menu bar, a callback that does nothing, the counting settings callback
// and nullptr. The counter is reset here, so each test starts at 0.
void TestKeyEquivalents::init()
{
    m_settingsShows = 0;
    m_menuBar = std::make_unique<ApplicationMenuBar>();
    m_menu = std::make_unique<ApplicationMenuController>(
            m_menuBar.get(), [] {}, [this] { ++m_settingsShows; }, nullptr);
    m_keyboard = std::make_unique<KeyboardClient>();
}

void TestKeyEquivalents::cleanup()
{
    // The controller goes before the menu bar it was given; the keyboard client's connection
    // closes last.
    m_menu.reset();
    m_menuBar.reset();
    m_keyboard.reset();
}

// Typed keys go to the active window, so tests wait here until the server reports the window
// active.
void TestKeyEquivalents::activate(QWidget *window)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void TestKeyEquivalents::settingsOpenFromAFocusedTextField()
{
    m_menu->install();
    QLineEdit field;
    activate(&field);
    QVERIFY(field.hasFocus());

    m_keyboard->control(XK_comma);
    QTRY_COMPARE(m_settingsShows, 1);
    // The key equivalent is taken by the menu, so no comma is typed into the focused field.
    QVERIFY(field.text().isEmpty());
    QVERIFY(field.isVisible());
}

void TestKeyEquivalents::settingsOpenFromAWindowMadeBeforeTheMenu()
{
    QWidget window;
    activate(&window);
    // The menu is installed only after the window already exists and is active, so the key
    // equivalent must also reach windows made before it.
    m_menu->install();

    m_keyboard->control(XK_comma);
    QTRY_COMPARE(m_settingsShows, 1);
}

void TestKeyEquivalents::logWindowCloses_data()
{
    // The keysym is kept as int in the data column and cast back to xcb_keysym_t when used.
    QTest::addColumn<int>("symbol");
    QTest::addColumn<bool>("withControl");
    QTest::newRow("Ctrl+W of the main menu") << int(XK_w) << true;
    QTest::newRow("Escape") << int(XK_Escape) << false;
}

void TestKeyEquivalents::logWindowCloses()
{
    QFETCH(int, symbol);
    QFETCH(bool, withControl);
    m_menu->install();
    QTemporaryDir folder;
    RunLogStore logStore{AppPaths(folder.filePath(QStringLiteral("Quillstem")))};
    LogWindowController log{std::make_unique<LogWindowModel>(&logStore)};
    log.showWindow();
    QVERIFY(QTest::qWaitForWindowActive(log.window()));

    withControl ? m_keyboard->control(xcb_keysym_t(symbol)) : m_keyboard->tap(xcb_keysym_t(symbol));
    // control() syncs on its own but tap() does not, so this sync makes sure the Escape row's key
    // has reached the server too.
    m_keyboard->sync();
    QTRY_VERIFY(!log.window()->isVisible());
    // Closing the log window must not also open the settings.
    QCOMPARE(m_settingsShows, 0);
}

void TestKeyEquivalents::closeWindowClosesOnlyTheFocusedOne()
{
    m_menu->install();
    QWidget behind;
    behind.setObjectName(QStringLiteral("behind"));
    behind.resize(200, 200);
    activate(&behind);
    QLineEdit front;
    // The window activated last holds the focus, so Ctrl+W must close it and leave the earlier
    // window open.
    activate(&front);

    m_keyboard->control(XK_w);
    QTRY_VERIFY(!front.isVisible());
    QVERIFY(behind.isVisible());
    QVERIFY(front.text().isEmpty());
}

void TestKeyEquivalents::quitEndsTheApplication()
{
    m_menu->install();
    QLineEdit window;
    activate(&window);

    // Quitting ends the application's event loop, so the keys are typed from inside one.
    QTimer::singleShot(0, this, [this] { m_keyboard->control(XK_q); });
    // If quitting never happens, this timer ends the loop with 2 after ten seconds, so the
    // comparison fails instead of the test hanging.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, this, [] { QCoreApplication::exit(2); });
    giveUp.start(10'000);
    QCOMPARE(QCoreApplication::exec(), 0);
    // A timer still running shows that the loop ended through Ctrl+Q and not through the timeout.
    QVERIFY(giveUp.isActive());
    QVERIFY(!window.isVisible());
}

QS_REGISTER_TEST(TestKeyEquivalents);

#include "tst_KeyEquivalents.moc"
