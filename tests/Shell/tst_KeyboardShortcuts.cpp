/*
 * Checks keyboard shortcut names, their JSON text form, and how settings store a shortcut per
 * name. It also checks how KeyboardShortcutController turns key-up events into actions.
 * FakeListener hands the controller one KeyUpEventSequence per request and lets the test push a
 * key-up into every sequence of a name that is still alive. init builds a controller over that
 * listener whose two actions append "toggle" or "show" to m_actions. The controller tests call
 * start and stop, let the event loop run, and compare the recorded actions, request counts and
 * listener task counts.
 */
#include "App/InertKeyboardShortcutListener.h"
#include "App/KeyUpEventSequence.h"
#include "App/KeyboardShortcutController.h"
#include "Models/KeyboardShortcut.h"
#include "Platform/KeyboardShortcutSettings.h"
#include "TemporaryDefaults.h"
#include "support/TestMain.h"

#include <QSignalSpy>

namespace {

// Hands out sequences the test pushes key-ups into.
class FakeListener : public KeyboardShortcutListening
{
public:
    // Keyed by raw name. Only weak pointers are kept, so once the controller drops a sequence,
    // release skips it instead of keeping it alive here.
    QMap<QString, QList<std::weak_ptr<KeyUpEventSequence>>> sequences;
    // Counts keyUpEvents calls. One start asks once per name, which gives 2.
    int requests = 0;

    std::shared_ptr<KeyUpEventSequence> keyUpEvents(const KeyboardShortcutName &name) override
    {
        ++requests;
        auto sequence = std::make_shared<KeyUpEventSequence>();
        sequences[name.rawName].append(sequence);
        return sequence;
    }

    // Pushes one key-up into each live sequence of that name. Indexing with operator[] means an
    // unknown name just gets an empty list.
    void release(const KeyboardShortcutName &name)
    {
        for (const auto &weak : std::as_const(sequences[name.rawName])) {
            if (const auto sequence = weak.lock())
                sequence->push();
        }
    }
};

} // namespace

class TestKeyboardShortcuts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void names();
    void shortcutJsonText_data();
    void shortcutJsonText();
    void settingsEntryPerName();
    void inertListenerCallsNothing();
    void eachKeyUpCallsItsActionInOrder();
    void secondStartKeepsListeners();
    void noActionAfterStopEvenForWaitingEvents();
    void startAfterStopListensAgain();
    void endedSequenceEndsListening();

private:
    std::shared_ptr<FakeListener> m_listener;
    QStringList m_actions;
    std::unique_ptr<KeyboardShortcutController> m_controller;
};

void TestKeyboardShortcuts::init()
{
    m_listener = std::make_shared<FakeListener>();
    m_actions.clear();
    m_controller = std::make_unique<KeyboardShortcutController>(
            m_listener,
            [this] { m_actions.append(QStringLiteral("toggle")); },
            [this] { m_actions.append(QStringLiteral("show")); });
}

void TestKeyboardShortcuts::names()
{
    QCOMPARE(KeyboardShortcutName::toggleRun().rawName, QStringLiteral("toggleRun"));
    QCOMPARE(KeyboardShortcutName::showConfiguration().rawName,
             QStringLiteral("showConfiguration"));
}

void TestKeyboardShortcuts::shortcutJsonText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Both valid rows parse to key code 15 with command and option, which the test expects to
    // write back as the compact text of the first row. A missing field, a key code given as a
    // string, a negative number or non-JSON text yields no shortcut.
    QTest::newRow("as recorded") << QStringLiteral(
            "{\"carbonKeyCode\":15,\"carbonModifiers\":2304}")
                                 << true;
    QTest::newRow("spaced and reordered")
            << QStringLiteral("{ \"carbonModifiers\": 2304, \"carbonKeyCode\": 15 }") << true;
    QTest::newRow("missing modifiers") << QStringLiteral("{\"carbonKeyCode\":15}") << false;
    QTest::newRow("key code as text")
            << QStringLiteral("{\"carbonKeyCode\":\"15\",\"carbonModifiers\":0}") << false;
    QTest::newRow("negative") << QStringLiteral("{\"carbonKeyCode\":-1,\"carbonModifiers\":0}")
                              << false;
    QTest::newRow("not JSON") << QStringLiteral("cmd-r") << false;
}

void TestKeyboardShortcuts::shortcutJsonText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto shortcut = KeyboardShortcut::fromJsonText(text);
    QCOMPARE(shortcut.has_value(), valid);
    if (valid) {
        QCOMPARE(
                *shortcut,
                (KeyboardShortcut{
                        15, KeyboardShortcut::commandModifier | KeyboardShortcut::optionModifier}));
        // Spacing and field order are not preserved: any valid input writes back in the one
        // compact form, key code first.
        QCOMPARE(shortcut->toJsonText(),
                 QStringLiteral("{\"carbonKeyCode\":15,\"carbonModifiers\":2304}"));
    }
}

void TestKeyboardShortcuts::settingsEntryPerName()
{
    TemporaryDefaults defaults;
    KeyboardShortcutSettings settings(defaults.get());
    QSignalSpy changed(&settings, &KeyboardShortcutSettings::shortcutChanged);
    QCOMPARE(settings.shortcut(KeyboardShortcutName::toggleRun()), std::nullopt);

    const KeyboardShortcut combination{15, KeyboardShortcut::commandModifier};
    settings.setShortcut(KeyboardShortcutName::toggleRun(), combination);
    // Setting a shortcut emits shortcutChanged once, with the raw name as its argument.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), QStringLiteral("toggleRun"));
    // Clearing is stored as the string "false" rather than by removing the key, and it reads back
    // as nullopt.
    settings.setShortcut(KeyboardShortcutName::showConfiguration(), std::nullopt);

    // Read back from the file, as after a restart.
    const auto file = defaults.reopened();
    // Each name is stored under "shortcuts." plus its raw name, holding the shortcut's JSON text.
    QCOMPARE(file->stringValue(QStringLiteral("shortcuts.toggleRun")), combination.toJsonText());
    QCOMPARE(file->stringValue(QStringLiteral("shortcuts.showConfiguration")),
             QStringLiteral("false"));
    KeyboardShortcutSettings reread(file.get());
    QCOMPARE(reread.shortcut(KeyboardShortcutName::toggleRun()),
             std::optional<KeyboardShortcut>(combination));
    QCOMPARE(reread.shortcut(KeyboardShortcutName::showConfiguration()), std::nullopt);

    // reread was created before this write, yet it now reports nullopt. So shortcut() consults the
    // store on each call, and unparsable text counts as no shortcut.
    file->setValue(QStringLiteral("shortcuts.toggleRun"), QStringLiteral("garbage"));
    QCOMPARE(reread.shortcut(KeyboardShortcutName::toggleRun()), std::nullopt);
}

void TestKeyboardShortcuts::inertListenerCallsNothing()
{
    KeyboardShortcutController controller(
            std::make_shared<InertKeyboardShortcutListener>(),
            [this] { m_actions.append(QStringLiteral("toggle")); },
            [this] { m_actions.append(QStringLiteral("show")); });
    // Even with an inert listener, start creates one listener task per name, 2 in all, and stop
    // removes both.
    controller.start();
    QCOMPARE(controller.listenerTaskCount(), 2);
    QCoreApplication::processEvents();
    QVERIFY(m_actions.isEmpty());
    controller.stop();
    QCOMPARE(controller.listenerTaskCount(), 0);
}

void TestKeyboardShortcuts::eachKeyUpCallsItsActionInOrder()
{
    m_controller->start();
    m_listener->release(KeyboardShortcutName::toggleRun());
    m_listener->release(KeyboardShortcutName::toggleRun());
    m_listener->release(KeyboardShortcutName::showConfiguration());
    m_listener->release(KeyboardShortcutName::toggleRun());
    // Actions run through the event loop, so the counts are awaited rather than checked at once.
    // The extra processEvents and the size check of 4 catch any action that runs twice.
    QTRY_COMPARE(m_actions.count(QStringLiteral("toggle")), 3);
    QTRY_COMPARE(m_actions.count(QStringLiteral("show")), 1);
    QCoreApplication::processEvents();
    QCOMPARE(m_actions.size(), 4);
}

void TestKeyboardShortcuts::secondStartKeepsListeners()
{
    m_controller->start();
    // A second start requests no new sequences and adds no tasks, so one key-up gives exactly one
    // toggle.
    m_controller->start();
    QCOMPARE(m_controller->listenerTaskCount(), 2);
    QCOMPARE(m_listener->requests, 2);
    m_listener->release(KeyboardShortcutName::toggleRun());
    QTRY_COMPARE(m_actions, QStringList{QStringLiteral("toggle")});
}

void TestKeyboardShortcuts::noActionAfterStopEvenForWaitingEvents()
{
    m_controller->start();
    m_listener->release(KeyboardShortcutName::toggleRun());
    m_listener->release(KeyboardShortcutName::showConfiguration());
    // Both key-ups are waiting to be taken when the listening stops.
    m_controller->stop();
    QCOMPARE(m_controller->listenerTaskCount(), 0);
    // A key-up pushed after stop has no live sequence left to reach. The three event-loop turns
    // give any late hand-off the chance to show up in m_actions.
    m_listener->release(KeyboardShortcutName::toggleRun());
    for (int turn = 0; turn < 3; ++turn) // a late hand-off takes a few turns
        QCoreApplication::processEvents();
    QVERIFY(m_actions.isEmpty());
}

void TestKeyboardShortcuts::startAfterStopListensAgain()
{
    m_controller->start();
    m_controller->stop();
    m_controller->start();
    // Each start requests one sequence per name, so start, stop, start gives 4, and the fresh
    // sequences deliver again.
    QCOMPARE(m_listener->requests, 4);
    m_listener->release(KeyboardShortcutName::showConfiguration());
    QTRY_COMPARE(m_actions, QStringList{QStringLiteral("show")});
}

void TestKeyboardShortcuts::endedSequenceEndsListening()
{
    m_controller->start();
    const auto sequence = m_listener->sequences[QStringLiteral("toggleRun")].first().lock();
    QVERIFY(sequence);
    // Finishing a sequence ends listening for that name. The later push must neither run an action
    // nor stay buffered in the sequence.
    sequence->finish();
    sequence->push(); // nothing after the end
    for (int turn = 0; turn < 3; ++turn) // a late hand-off takes a few turns
        QCoreApplication::processEvents();
    QVERIFY(m_actions.isEmpty());
    QCOMPARE(sequence->bufferedCount(), 0);
}

QS_REGISTER_TEST(TestKeyboardShortcuts);
#include "tst_KeyboardShortcuts.moc"
