/*
 * Tests the settings rows that bind a toggle or a pop-up menu to one key in a defaults store. Each
 * test function gets a fresh FakeDefaultsStore and FakeNotificationPoster from init. The row under
 * test is destroyed at the end of its function, before cleanup deletes them, so a row never
 * outlives its store. A change, whether by the user or by a write to the store from elsewhere, is
 * expected to update the row, run its action at once and post the given notification names later
 * on the event loop. Repeated values, other keys and hidden rows trigger nothing.
 */
#include "FakeDefaults.h"
#include "KitTestSupport.h"
#include "WidgetKit/DefaultsSelectionRow.h"
#include "WidgetKit/DefaultsToggleRow.h"
#include "WidgetKit/ToggleSwitch.h"
#include "support/TestMain.h"

#include <QComboBox>

namespace {

const QString toggleKey = QStringLiteral("demo.enabled");
const QString selectionKey = QStringLiteral("demo.mode");
// Two names, so each change must post both, in this order.
const QStringList notifications{QStringLiteral("DemoChanged"), QStringLiteral("DemoRefresh")};
// Each option pairs the id stored in the defaults with the title shown in the menu.
const QList<SelectionOption> modes{{QStringLiteral("always"), QStringLiteral("Always")},
                                   {QStringLiteral("failureOnly"), QStringLiteral("On Failure")},
                                   {QStringLiteral("never"), QStringLiteral("Never")}};

} // namespace

class TestDefaultsRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void flipStoresOppositeOfDefault();
    void emptyNotificationListPostsNothing();
    void writeElsewhereRunsChangeHandling();
    void sameValueRunsNothing();
    void rapidChangesPostTheirOwnBatches();
    void offScreenRowIgnoresChanges();
    void selectionDefaults_data();
    void selectionDefaults();
    void selectionByUserAndElsewhere();
    void selectionOptionIdentity();

private:
    DefaultsToggleRow *makeToggle(bool defaultValue, const QStringList &names = notifications);

    // Owned by the test; init recreates them and cleanup deletes them for every test function.
    FakeDefaultsStore *m_store = nullptr;
    FakeNotificationPoster *m_poster = nullptr;
    // Values passed to the toggle's action, in call order; m_selectionActions does the same for
    // the menu.
    QList<bool> m_toggleActions;
    QStringList m_selectionActions;
};

void TestDefaultsRows::initTestCase()
{
    SettingsTest::useGlyphResolver();
}

void TestDefaultsRows::init()
{
    m_store = new FakeDefaultsStore;
    m_poster = new FakeNotificationPoster;
    // Drops any actions recorded by the previous test function.
    m_toggleActions.clear();
    m_selectionActions.clear();
}

void TestDefaultsRows::cleanup()
{
    delete m_store;
    delete m_poster;
}

DefaultsToggleRow *TestDefaultsRows::makeToggle(bool defaultValue, const QStringList &names)
{
    // The action lambda records each value it receives. The row is shown at 400 wide before it is
    // returned, and the caller owns it.
    auto *row = new DefaultsToggleRow(QStringLiteral("bolt.fill"),
                                      {Qt::blue},
                                      QStringLiteral("Demo"),
                                      std::nullopt,
                                      toggleKey,
                                      defaultValue,
                                      m_store,
                                      m_poster,
                                      names,
                                      [this](bool on) { m_toggleActions.append(on); });
    SettingsTest::showAtWidth(row, 400);
    return row;
}

void TestDefaultsRows::flipStoresOppositeOfDefault()
{
    std::unique_ptr<DefaultsToggleRow> row(makeToggle(true));
    // With default true and nothing stored the row shows on, and building it writes nothing.
    QVERIFY(row->isOn());
    QVERIFY(!m_store->contains(toggleKey));
    QCOMPARE(m_store->writes, 0);

    // Observers read the new value from the store when the notification arrives.
    QList<QVariant> seenAtPost;
    // Reads the store at each post, which proves the value was written before any notification
    // went out.
    m_poster->onPost = [this, &seenAtPost](const QString &) {
        seenAtPost.append(m_store->value(toggleKey));
    };
    // One click flips the row to false and stores that value, the opposite of the default.
    QTest::mouseClick(row->toggleSwitch(), Qt::LeftButton);
    QCOMPARE(m_store->value(toggleKey), QVariant(false));
    QCOMPARE(m_toggleActions, QList<bool>{false});
    QVERIFY(!row->isOn());
    // The posts wait for a later turn of the event loop, then come once, in order.
    QVERIFY(m_poster->posted.isEmpty());
    // QTRY_COMPARE spins the event loop until both names arrive. The extra processEvents then
    // confirms nothing is posted twice.
    QTRY_COMPARE(m_poster->posted, notifications);
    QApplication::processEvents();
    QCOMPARE(m_poster->posted, notifications);
    // One entry per notification, and the store already held false for both.
    QCOMPARE(seenAtPost, (QList<QVariant>{false, false}));
}

void TestDefaultsRows::emptyNotificationListPostsNothing()
{
    // With no names the action still runs, but nothing is ever posted.
    std::unique_ptr<DefaultsToggleRow> row(makeToggle(false, {}));
    QTest::mouseClick(row->toggleSwitch(), Qt::LeftButton);
    QCOMPARE(m_toggleActions, QList<bool>{true});
    QApplication::processEvents();
    QVERIFY(m_poster->posted.isEmpty());
}

void TestDefaultsRows::writeElsewhereRunsChangeHandling()
{
    std::unique_ptr<DefaultsToggleRow> row(makeToggle(false));
    // A write from outside the row updates it and runs its action as if the user had flipped it,
    // then posts the same notifications.
    m_store->setValue(toggleKey, true);
    QVERIFY(row->isOn());
    QCOMPARE(m_toggleActions, QList<bool>{true});
    QTRY_COMPARE(m_poster->posted, notifications);

    // Another key changes nothing here.
    m_store->setValue(QStringLiteral("other.key"), false);
    QVERIFY(row->isOn());
    QCOMPARE(m_toggleActions.size(), 1);
}

void TestDefaultsRows::sameValueRunsNothing()
{
    // Stored as true before the row exists, so the row starts on without that counting as a
    // change.
    m_store->setValue(toggleKey, true);
    std::unique_ptr<DefaultsToggleRow> row(makeToggle(false));
    QVERIFY(row->isOn());
    m_store->setValue(toggleKey, true);
    // A text form of the same Boolean, as a settings file gives it back, is the same value.
    m_store->setValue(toggleKey, QStringLiteral("true"));
    // Gives deferred posts a chance to run, so their absence means something.
    QApplication::processEvents();
    QVERIFY(m_toggleActions.isEmpty());
    QVERIFY(m_poster->posted.isEmpty());
}

void TestDefaultsRows::rapidChangesPostTheirOwnBatches()
{
    std::unique_ptr<DefaultsToggleRow> row(makeToggle(false));
    // Two changes in quick succession run the action twice at once, and nothing is posted yet.
    m_store->setValue(toggleKey, true);
    m_store->setValue(toggleKey, false);
    QCOMPARE(m_toggleActions, (QList<bool>{true, false}));
    QVERIFY(m_poster->posted.isEmpty());
    // Each change posts its own full batch, so four names arrive, not two.
    QTRY_COMPARE(m_poster->posted, notifications + notifications);
}

void TestDefaultsRows::offScreenRowIgnoresChanges()
{
    std::unique_ptr<DefaultsToggleRow> row(makeToggle(false));
    // A hidden row does not react to the store at all.
    row->hide();
    m_store->setValue(toggleKey, true);
    QApplication::processEvents();
    QVERIFY(m_toggleActions.isEmpty());
    QVERIFY(m_poster->posted.isEmpty());

    // Shown again, it shows the stored value without treating it as a change.
    row->show();
    QVERIFY(row->isOn());
    QApplication::processEvents();
    QVERIFY(m_toggleActions.isEmpty());
    QVERIFY(m_poster->posted.isEmpty());
    // Once the row is shown again, a new write counts as a change and runs the action.
    m_store->setValue(toggleKey, false);
    QCOMPARE(m_toggleActions, QList<bool>{false});
}

void TestDefaultsRows::selectionDefaults_data()
{
    QTest::addColumn<QList<SelectionOption>>("options");
    QTest::addColumn<std::optional<QString>>("defaultValue");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("shownIndex");

    // With neither a stored value nor a default, the first option's id becomes the value.
    QTest::newRow("no default, nothing stored: first option")
            << modes << std::optional<QString>() << QVariant() << "always" << 0;
    QTest::newRow("given default") << modes << std::optional<QString>(QStringLiteral("never"))
                                   << QVariant() << "never" << 2;
    // A stored value takes priority over the given default.
    QTest::newRow("stored value wins")
            << modes << std::optional<QString>(QStringLiteral("never"))
            << QVariant(QStringLiteral("failureOnly")) << "failureOnly" << 1;
    // An empty option list leaves the value empty and the menu at index -1.
    QTest::newRow("no options, no default: empty text")
            << QList<SelectionOption>{} << std::optional<QString>() << QVariant() << "" << -1;
    // Unknown stored text is kept as the value, while the menu shows no choice.
    QTest::newRow("stored text matches no option: nothing chosen")
            << modes << std::optional<QString>() << QVariant(QStringLiteral("sometimes"))
            << "sometimes" << -1;
}

void TestDefaultsRows::selectionDefaults()
{
    QFETCH(QList<SelectionOption>, options);
    QFETCH(std::optional<QString>, defaultValue);
    QFETCH(QVariant, stored);
    QFETCH(QString, value);
    QFETCH(int, shownIndex);

    if (stored.isValid())
        m_store->setValue(selectionKey, stored);
    // Counts writes after the optional setup write, so the check below proves the row itself never
    // writes, even when it falls back to a default.
    const int writes = m_store->writes;
    DefaultsSelectionRow row(QStringLiteral("rectangle.stack"),
                             {Qt::green},
                             QStringLiteral("Run progress"),
                             std::nullopt,
                             selectionKey,
                             options,
                             defaultValue,
                             m_store,
                             m_poster);
    SettingsTest::showAtWidth(&row, 480);
    QCOMPARE(row.selectedValue(), value);
    auto *picker = row.findChild<QComboBox *>(QStringLiteral("settingsPicker"));
    QVERIFY(picker);
    QCOMPARE(picker->currentIndex(), shownIndex);
    QCOMPARE(picker->count(), options.size());
    // Each menu entry shows its title and carries its id as item data.
    for (qsizetype i = 0; i < options.size(); ++i) {
        QCOMPARE(picker->itemText(int(i)), options.at(i).title);
        QCOMPARE(picker->itemData(int(i)).toString(), options.at(i).id);
    }
    QCOMPARE(m_store->writes, writes);
    // The menu is 160 wide, between its limits of 120 and 220, at the trailing padding.
    QCOMPARE(picker->width(), 160);
    QCOMPARE(picker->minimumWidth(), 120);
    QCOMPARE(picker->maximumWidth(), 220);
    // right() is inclusive, so a 14-pixel trailing padding in a width of 480 gives 465.
    QCOMPARE(SettingsTest::geometryIn(picker, &row).right(), 480 - 14 - 1);
    QCOMPARE(picker->accessibleName(), QStringLiteral("Run progress"));
}

void TestDefaultsRows::selectionByUserAndElsewhere()
{
    DefaultsSelectionRow row(QStringLiteral("rectangle.stack"),
                             {Qt::green},
                             QStringLiteral("Run progress"),
                             std::nullopt,
                             selectionKey,
                             modes,
                             std::nullopt,
                             m_store,
                             m_poster,
                             {QStringLiteral("ModeChanged")},
                             [this](const QString &mode) { m_selectionActions.append(mode); });
    SettingsTest::showAtWidth(&row, 480);
    QComboBox *picker = row.picker();
    picker->setFocus();
    // Nothing is stored and there is no default, so the menu starts at always. Down moves it to
    // failureOnly, which is stored and passed to the action.
    QTest::keyClick(picker, Qt::Key_Down);
    QCOMPARE(m_store->value(selectionKey), QVariant(QStringLiteral("failureOnly")));
    QCOMPARE(m_selectionActions, QStringList{QStringLiteral("failureOnly")});
    QTRY_COMPARE(m_poster->posted, QStringList{QStringLiteral("ModeChanged")});

    // A write from elsewhere moves the menu to never and runs the action too.
    m_store->setValue(selectionKey, QStringLiteral("never"));
    QCOMPARE(picker->currentIndex(), 2);
    QCOMPARE(m_selectionActions,
             (QStringList{QStringLiteral("failureOnly"), QStringLiteral("never")}));
    // Writing never again is no change: the action does not run, and the only posts are the two
    // from the earlier changes.
    m_store->setValue(selectionKey, QStringLiteral("never"));
    QTRY_COMPARE(m_poster->posted.size(), 2);
    QApplication::processEvents();
    QCOMPARE(m_poster->posted.size(), 2);
    QCOMPARE(m_selectionActions.size(), 2);
}

void TestDefaultsRows::selectionOptionIdentity()
{
    const SelectionOption a{QStringLiteral("x"), QStringLiteral("X")};
    const SelectionOption sameId{QStringLiteral("x"), QStringLiteral("Other")};
    QVERIFY(a == (SelectionOption{QStringLiteral("x"), QStringLiteral("X")}));
    // Equality compares the title as well as the id, so the same id with another title is not
    // equal.
    QVERIFY(!(a == sameId));
    QCOMPARE(qHash(a, 7), qHash(SelectionOption{QStringLiteral("x"), QStringLiteral("X")}, 7));
    // Hashing agrees with equality, so the set keeps a once and sameId once, giving 2.
    QCOMPARE(QSet<SelectionOption>({a, sameId, a}).size(), 2);
}

QS_REGISTER_TEST(TestDefaultsRows);
#include "tst_DefaultsRows.moc"
