#include "App/AppCoordinator.h"
#include "GlobalShortcuts/KeyboardClient.h"
#include "HeldBuildsApplication.h"
#include "KeysInOurs.h"
#include "OnScreen.h"
#include "Services/ConfigurationStore.h"
#include "Views/Configuration/ConfigurationView.h"
#include "WidgetKit/HeldKeysNotice.h"
#include "WindowManager.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatformintegration.h>
#include <xcb/xcb.h>

// Text an input method composes reaches a window as text, not as keys: a window of ours that
// holds the keys the user did not send it drops that text too. The configuration window the
// keyboard came back to after a workspace switch holds what is typed, letters and the accented
// letters of a dead-key layout alike (Qt's own compose input method, the one it uses on X11 when
// no other is named); typed in the same field while it acts, they are stored. Under a real window
// manager (openbox), the user typing at a person's pace.
class TestTextComposedWhileHeld : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void deadKeysTypedInAWindowThatHoldsKeysStoreNothing();

private:
    std::unique_ptr<QuillstemTest::WindowManager> m_windowManager;
};

using namespace QuillstemTest;

namespace {

// A European layout's dead keys on the test's X server: two keycodes that had no symbol give
// the acute and the grave accent for as long as this lives, then none again.
class DeadKeys
{
public:
    DeadKeys()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
                xcb_get_keyboard_mapping_reply(
                        m_connection,
                        xcb_get_keyboard_mapping(m_connection, setup->min_keycode, quint8(count)),
                        nullptr),
                &std::free);
        if (!map)
            return;
        m_perKeycode = map->keysyms_per_keycode;
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(map.get());
        for (int code = setup->max_keycode; code >= setup->min_keycode && m_codes.size() < 2;
             --code) {
            const xcb_keysym_t *own = symbols + (code - setup->min_keycode) * m_perKeycode;
            if (std::all_of(own, own + m_perKeycode, [](xcb_keysym_t each) { return each == 0; }))
                m_codes.push_back(xcb_keycode_t(code));
        }
        if (m_codes.size() == 2) {
            give(m_codes[0], XK_dead_acute);
            give(m_codes[1], XK_dead_grave);
        }
    }
    ~DeadKeys()
    {
        for (const xcb_keycode_t code : m_codes)
            give(code, 0);
        xcb_disconnect(m_connection);
    }
    DeadKeys(const DeadKeys &) = delete;
    DeadKeys &operator=(const DeadKeys &) = delete;

    bool mapped() const { return m_codes.size() == 2; }

private:
    void give(xcb_keycode_t code, xcb_keysym_t symbol)
    {
        std::vector<xcb_keysym_t> symbols(m_perKeycode, 0);
        symbols[0] = symbol;
        xcb_change_keyboard_mapping(m_connection, 1, code, m_perKeycode, symbols.data());
        std::free(xcb_get_input_focus_reply(
                m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t *m_connection;
    quint8 m_perKeycode = 0;
    std::vector<xcb_keycode_t> m_codes;
};

// Types `letter` with the dead key before it, as a person with a dead-key layout types an
// accented letter.
void typeAccented(KeyboardClient &keyboard, xcb_keysym_t deadKey, QChar letter)
{
    keyboard.tap(deadKey);
    keyboard.sync();
    QTest::qWait(120);
    typeAtAPersonsPace(keyboard, QString(letter));
}

} // namespace

void TestTextComposedWhileHeld::initTestCase()
{
    m_windowManager = std::make_unique<QuillstemTest::WindowManager>();
    const QString failure = m_windowManager->start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestTextComposedWhileHeld::cleanupTestCase()
{
    m_windowManager.reset();
}

void TestTextComposedWhileHeld::deadKeysTypedInAWindowThatHoldsKeysStoreNothing()
{
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    const QPlatformInputContext *inputMethod
            = QGuiApplicationPrivate::platformIntegration()->inputContext();
    QVERIFY2(inputMethod && QByteArray(inputMethod->metaObject()->className()).contains("Compose"),
             "not Qt's compose input method: is QT_IM_MODULE set to another?");
    const DeadKeys deadKeys;
    QVERIFY2(deadKeys.mapped(), "no keycode free for a dead key");
    // Qt has read the new keyboard map; the person's keyboard knows it from the start.
    QVERIFY(windowManager.qtHasCaughtUp());
    KeyboardClient keyboard;
    QVERIFY(keyboard.code(XK_dead_acute) != 0 && keyboard.code(XK_dead_grave) != 0);
    HeldBuildsApplication application;
    QVERIFY(application.configurationWindow);
    // The rows after this one start on the first workspace, whatever became of this one.
    const auto backToTheFirstWorkspace
            = qScopeGuard([&] { (void)windowManager.switchToWorkspace(0); });

    // The user types in Additional Arguments, an accented letter among the others: it acts.
    application.coordinator->showConfigurationWindow();
    QWidget *window = application.configurationWindow->window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(windowManager.roundTrip());
    QPlainTextEdit *arguments = clickIntoTheArguments(keyboard, window);
    QVERIFY(arguments);
    typeAtAPersonsPace(keyboard, u"ab"_qs);
    typeAccented(keyboard, XK_dead_acute, u'e');
    QVERIFY2(QuillstemTest::waitUntil([&] { return arguments->toPlainText() == u"ab\u00e9"; }),
             qPrintable(arguments->toPlainText()));

    // A workspace switch and back: the window manager gives the window the keyboard again, which
    // the user did not send it. It holds what is typed, and says so.
    QVERIFY(windowManager.switchToWorkspace(1) && windowManager.switchToWorkspace(0));
    QVERIFY2(QuillstemTest::waitUntil([&] { return hasTheKeyboard(windowManager, window); }),
             qPrintable(whereTheKeyboardIs(windowManager)));
    const KeysReachingOurs reaching;
    typeAtAPersonsPace(keyboard, u"def"_qs);
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 const HeldKeysNotice *notice = HeldKeysNotice::of(window);
                 return notice && notice->isVisible();
             }),
             qPrintable(arguments->toPlainText() + u"; "_qs + whereTheKeyboardIs(windowManager)));
    typeAccented(keyboard, XK_dead_grave, u'a');
    typeAccented(keyboard, XK_dead_acute, u'e');
    // Whatever of it reached the window has been handled.
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(arguments->toPlainText() == u"ab\u00e9",
             qPrintable(arguments->toPlainText() + u"; acted: "_qs
                        + QString::number(std::count_if(reaching.keys().cbegin(),
                                                        reaching.keys().cend(),
                                                        [](const KeysReachingOurs::Reached &each) {
                                                            return each.acted;
                                                        }))));
    application.coordinator->writePendingChanges();
    ConfigurationStore *store = application.coordinator->configurationStore();
    QVERIFY(store->activeConfiguration());
    QCOMPARE(store->activeConfiguration()->additionalLaunchArguments, QStringList{u"ab\u00e9"_qs});
}

QS_REGISTER_TEST(TestTextComposedWhileHeld);

#include "tst_TextComposedWhileHeld.moc"
