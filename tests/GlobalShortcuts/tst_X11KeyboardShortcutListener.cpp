/*
 * Tests global shortcuts on X11 through the real listener and controller. init() stores
 * Ctrl+Shift+K for toggleRun and Ctrl+Shift+U for showConfiguration in a settings file in a
 * temporary folder. It then creates the listener from those defaults and starts the controller
 * with callbacks that only count. KeyboardClient types from a separate connection. KeyEventsSeen
 * counts key releases and the marks sent after keys, so a test can tell that every key has arrived
 * before it checks that nothing acted. The last test checks only the conversion of shortcuts to
 * and from the stored key code and modifier numbers.
 */
#include "App/KeyboardShortcutController.h"
#include "App/X11KeyboardShortcutListener.h"
#include "KeyboardClient.h"
#include "Models/KeyboardShortcutKeys.h"
#include "Models/KeyboardShortcutName.h"
#include "Platform/KeyboardShortcutSettings.h"
#include "Platform/SystemLog.h"
#include "Platform/UserDefaults.h"
#include "Views/Settings/KeyboardShortcutRecorder.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {

// Counts the key releases this process receives, and the keyboard client's marks (each sent
// after keys): once a mark has come, every key sent before it has come too.
class KeyEventsSeen : public QAbstractNativeEventFilter
{
public:
    // Only watches events: returning false every time lets Qt go on handling each event as usual.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<xcb_generic_event_t *>(message);
        // The mask clears the top bit, which X sets on events sent with SendEvent, so those count
        // as the same type.
        if ((event->response_type & 0x7F) == XCB_KEY_RELEASE)
            ++releases;
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t *>(event)->atom == markAtom)
            ++marks;
        return false;
    }
    // Set by init() to the atom of the mark property on this process's own connection.
    xcb_atom_t markAtom = XCB_NONE;
    int releases = 0;
    int marks = 0;
};

// Dereferences without a check, so it is used only with keys that KeyboardShortcutKeys can store.
KeyboardShortcut ctrlShift(Qt::Key key)
{
    return *KeyboardShortcutKeys::shortcut(key, Qt::ControlModifier | Qt::ShiftModifier);
}

} // namespace

class TestX11KeyboardShortcutListener : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void releaseOfTheCombinationTriggersOnce();
    void pressAloneTriggersNothing();
    void triggersOnceWhileOurWindowHasTheFocus();
    void nothingActsWhileARecorderTakesACombination();
    void changedShortcutReleasesTheOldKeys();
    void clearedShortcutTriggersNothing();
    void worksWithNumLockOn();
    void keyHeldElsewhereIsReportedOnce();
    void storedFormRoundTripsThroughQtKeys_data();
    void storedFormRoundTripsThroughQtKeys();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<KeyboardShortcutSettings> m_settings;
    std::shared_ptr<X11KeyboardShortcutListener> m_listener;
    std::unique_ptr<KeyboardShortcutController> m_controller;
    std::unique_ptr<KeyboardClient> m_keyboard;
    KeyEventsSeen m_seen;

    // Whether every key sent so far has reached this process (as far as the filter).
    bool everyKeySentHasCome();
    // Every line SystemLog writes during a test, through the sink set in init().
    QStringList m_systemLog;
    int m_toggles = 0;
    int m_configurationShows = 0;
};

void TestX11KeyboardShortcutListener::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (the test is registered to run under xvfb-run)");
}

void TestX11KeyboardShortcutListener::init()
{
    // A fresh temporary folder per test keeps one test's stored shortcuts out of the next test.
    m_folder = std::make_unique<QTemporaryDir>();
    m_defaults
            = std::make_unique<UserDefaults>(m_folder->filePath(QStringLiteral("Quillstem.conf")));
    m_settings = std::make_unique<KeyboardShortcutSettings>(m_defaults.get());
    m_settings->setShortcut(KeyboardShortcutName::toggleRun(), ctrlShift(Qt::Key_K));
    m_settings->setShortcut(KeyboardShortcutName::showConfiguration(), ctrlShift(Qt::Key_U));
    m_systemLog.clear();
    SystemLog::setSink([this](const QString &line) { m_systemLog.append(line); });
    // The listener is created only after both shortcuts are stored, from the same defaults the
    // settings write to. A null result fails init().
    m_listener = X11KeyboardShortcutListener::create(m_defaults.get());
    QVERIFY(m_listener);
    m_toggles = 0;
    m_configurationShows = 0;
    m_controller = std::make_unique<KeyboardShortcutController>(
            m_listener, [this] { ++m_toggles; }, [this] { ++m_configurationShows; });
    m_controller->start();
    m_keyboard = std::make_unique<KeyboardClient>();
    // Atoms belong to the server, so interning the name on the application's connection gives the
    // same atom the keyboard client changes.
    m_seen.markAtom = QuillstemTest::internAtom(
            qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(),
            KeyboardClient::markName);
    m_seen.releases = 0;
    m_seen.marks = 0;
    // Counters are reset before the filter is installed, so the filter counts only this test's
    // events.
    qApp->installNativeEventFilter(&m_seen);
}

bool TestX11KeyboardShortcutListener::everyKeySentHasCome()
{
    // Takes the count before sending the mark, so only a mark sent by this call can end the wait.
    const int marks = m_seen.marks;
    m_keyboard->mark();
    return QuillstemTest::waitUntil([&] { return m_seen.marks > marks; });
}

void TestX11KeyboardShortcutListener::cleanup()
{
    // The last keys of a row may still be on their way as it ends (the release of the modifiers
    // after a shortcut has acted): they must not reach the next row's count.
    if (m_keyboard)
        QVERIFY(everyKeySentHasCome());
    // Removed so the application keeps no pointer to the filter between tests.
    qApp->removeNativeEventFilter(&m_seen);
    // Stopped before it and the listener are reset, while the listener still exists.
    if (m_controller)
        m_controller->stop();
    m_controller.reset();
    m_listener.reset();
    m_keyboard.reset();
    m_settings.reset();
    m_defaults.reset();
    // An empty sink, so SystemLog no longer calls into this object after the test.
    SystemLog::setSink({});
}

void TestX11KeyboardShortcutListener::releaseOfTheCombinationTriggersOnce()
{
    // A chord presses Ctrl+Shift+K and releases K first, then the modifiers; the toggle counts on
    // the release.
    m_keyboard->chord(XK_k);
    QTRY_COMPARE(m_toggles, 1);
    // The configuration shortcut afterwards: once its action ran, every key event sent before it
    // has been handled, so the toggle count is final.
    m_keyboard->chord(XK_u);
    QTRY_COMPARE(m_configurationShows, 1);
    QCOMPARE(m_toggles, 1);

    // Two more chords make three in all, so each press and release counts once.
    m_keyboard->chord(XK_k);
    m_keyboard->chord(XK_k);
    QTRY_COMPARE(m_toggles, 3);
}

void TestX11KeyboardShortcutListener::triggersOnceWhileOurWindowHasTheFocus()
{
    QLineEdit field;
    field.setObjectName(QStringLiteral("focusedField"));
    field.show();
    field.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    QVERIFY(field.hasFocus());

    m_keyboard->chord(XK_k);
    QTRY_COMPARE(m_toggles, 1);
    m_keyboard->chord(XK_u);
    QTRY_COMPARE(m_configurationShows, 1);
    QCOMPARE(m_toggles, 1);
    // The field never saw the combination as typing.
    QVERIFY(field.text().isEmpty());
}

void TestX11KeyboardShortcutListener::nothingActsWhileARecorderTakesACombination()
{
    KeyboardShortcutRecorder recorder(m_settings.get(), KeyboardShortcutName::toggleRun());
    recorder.show();
    recorder.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&recorder));
    recorder.field()->click();
    // The field starts recording only after the click is handled, so the test polls for it.
    QTRY_VERIFY(recorder.isRecording());

    m_keyboard->chord(XK_u);
    QVERIFY(everyKeySentHasCome());
    // All three releases of the chord (U, Shift, Control) reached this process. processEvents then
    // lets any action they queued run before the counts are checked.
    QCOMPARE(m_seen.releases, 3);
    QCoreApplication::processEvents();
    QCOMPARE(m_configurationShows, 0);
    QCOMPARE(m_toggles, 0);
}

void TestX11KeyboardShortcutListener::pressAloneTriggersNothing()
{
    m_keyboard->press(XK_Control_L);
    m_keyboard->press(XK_Shift_L);
    // The keys stay held: everyKeySentHasCome confirms the presses arrived, so a count of 0 means
    // a press alone did not act.
    m_keyboard->press(XK_k);
    QVERIFY(everyKeySentHasCome());
    QCoreApplication::processEvents();
    QCOMPARE(m_toggles, 0);

    // Letting go of the modifiers first still counts the release of the combination.
    m_keyboard->release(XK_Shift_L);
    m_keyboard->release(XK_Control_L);
    m_keyboard->release(XK_k);
    // release() does not sync, so this makes the server carry out the three releases before
    // polling.
    m_keyboard->sync();
    QTRY_COMPARE(m_toggles, 1);
}

void TestX11KeyboardShortcutListener::changedShortcutReleasesTheOldKeys()
{
    // Changed before any key is typed, so K must no longer act and J must.
    m_settings->setShortcut(KeyboardShortcutName::toggleRun(), ctrlShift(Qt::Key_J));
    m_keyboard->chord(XK_k);
    m_keyboard->chord(XK_j);
    QTRY_COMPARE(m_toggles, 1);
    m_keyboard->chord(XK_u);
    QTRY_COMPARE(m_configurationShows, 1);
    QCOMPARE(m_toggles, 1);
    // The old combination is free again for other programs.
    QVERIFY(m_keyboard->grab(XK_k));
}

void TestX11KeyboardShortcutListener::clearedShortcutTriggersNothing()
{
    // With the shortcut cleared, K neither toggles nor stays grabbed; U is typed after it so that
    // its action shows the keys were handled.
    m_settings->setShortcut(KeyboardShortcutName::toggleRun(), std::nullopt);
    m_keyboard->chord(XK_k);
    m_keyboard->chord(XK_u);
    QTRY_COMPARE(m_configurationShows, 1);
    QCOMPARE(m_toggles, 0);
    QVERIFY(m_keyboard->grab(XK_k));
}

void TestX11KeyboardShortcutListener::worksWithNumLockOn()
{
    // Num Lock stays on for both chords, and Caps Lock is added for the second; both still count.
    // The locks are toggled back off so the next test starts without them.
    m_keyboard->tap(XK_Num_Lock);
    m_keyboard->chord(XK_k);
    m_keyboard->tap(XK_Caps_Lock);
    m_keyboard->chord(XK_k);
    m_keyboard->tap(XK_Caps_Lock);
    m_keyboard->tap(XK_Num_Lock);
    // tap() does not sync, so this sync sends the last Num Lock tap before polling.
    m_keyboard->sync();
    QTRY_COMPARE(m_toggles, 2);
}

void TestX11KeyboardShortcutListener::keyHeldElsewhereIsReportedOnce()
{
    // A second client grabs Ctrl+Shift+Y first, so the listener's own grab of it fails.
    KeyboardClient otherProgram;
    QVERIFY(otherProgram.grab(XK_y));
    QSignalSpy failures(m_listener.get(), &X11KeyboardShortcutListener::grabFailed);

    m_settings->setShortcut(KeyboardShortcutName::showConfiguration(), ctrlShift(Qt::Key_Y));
    m_settings->setShortcut(KeyboardShortcutName::showConfiguration(), ctrlShift(Qt::Key_Y));
    // Setting the same shortcut twice gives one grabFailed signal and one log line. Its argument
    // is the shortcut's name.
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.at(0).at(0).toString(), QStringLiteral("showConfiguration"));
    QCOMPARE(m_systemLog.size(), 1);
    QVERIFY2(m_systemLog.at(0).contains(QLatin1String("showConfiguration")),
             qPrintable(m_systemLog.at(0)));
    // It stays recorded as the user chose it, and the other shortcut goes on working.
    QCOMPARE(m_settings->shortcut(KeyboardShortcutName::showConfiguration()), ctrlShift(Qt::Key_Y));
    m_keyboard->chord(XK_k);
    QTRY_COMPARE(m_toggles, 1);
    QCOMPARE(m_configurationShows, 0);
}

// The two last columns are the stored numbers expected for each Qt key and modifier set, and they
// are compared as given.
void TestX11KeyboardShortcutListener::storedFormRoundTripsThroughQtKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("carbonKeyCode");
    QTest::addColumn<int>("carbonModifiers");
    QTest::newRow("Ctrl+Shift+R") << int(Qt::Key_R) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                  << 0x0F << 0x0300;
    QTest::newRow("Meta+Alt+F5") << int(Qt::Key_F5) << int(Qt::MetaModifier | Qt::AltModifier)
                                 << 0x60 << 0x1800;
    QTest::newRow("Ctrl+0") << int(Qt::Key_0) << int(Qt::ControlModifier) << 0x1D << 0x0100;
    QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << 0x7E << 0x0100;
}

void TestX11KeyboardShortcutListener::storedFormRoundTripsThroughQtKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, carbonKeyCode);
    QFETCH(int, carbonModifiers);
    const auto shortcut
            = KeyboardShortcutKeys::shortcut(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(shortcut);
    QCOMPARE(shortcut->carbonKeyCode, carbonKeyCode);
    QCOMPARE(shortcut->carbonModifiers, carbonModifiers);
    // The conversion back from stored numbers must give the same Qt key and modifiers.
    QCOMPARE(KeyboardShortcutKeys::qtKey(carbonKeyCode), Qt::Key(key));
    QCOMPARE(KeyboardShortcutKeys::qtModifiers(carbonModifiers), Qt::KeyboardModifiers(modifiers));
    // A modifier key on its own gives no shortcut.
    QVERIFY(!KeyboardShortcutKeys::shortcut(Qt::Key_Shift, Qt::NoModifier));
}

// Registers the class with the shared test main; initTestCase skips it without an X server.
QS_REGISTER_TEST(TestX11KeyboardShortcutListener);

#include "tst_X11KeyboardShortcutListener.moc"
