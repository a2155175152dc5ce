/*
 * Tests that ConfigurationList behaves as a value type. Reading a list gives back the
 * configurations it was built from. Changing a copy leaves the original untouched, and every
 * element the change did not replace stays shared between the two, checked by comparing element
 * addresses. Equality compares contents and order. The data-driven tests store each change as a
 * ListChange callable in a test column. Each one starts from the four-entry list that fourNamed
 * returns, and namesIn reduces a list to its names so each row can state the expected order.
 */
#include "Models/ConfigurationList.h"
#include "support/ConfigurationFixtures.h"
#include "support/TestMain.h"

#include <QStringList>

#include <algorithm>
#include <functional>

using namespace ConfigurationFixtures;

namespace {

using ListChange = std::function<void(ConfigurationList &)>;

// The names are chosen so that name order differs from insertion order: mixed case ("alpha"
// against "Delta") and numbers inside text ("App 10" against "App 2"), which the sorted rows below
// depend on.
ConfigurationList fourNamed()
{
    return {configuration(QStringLiteral("Delta")),
            configuration(QStringLiteral("alpha")),
            configuration(QStringLiteral("App 10")),
            configuration(QStringLiteral("App 2"))};
}

// Walks the list by const reference and collects names in list order.
QStringList namesIn(const ConfigurationList &list)
{
    QStringList names;
    for (const RunnerConfiguration &configuration : list)
        names.append(configuration.name);
    return names;
}

} // namespace

// Registers the callable type so QTest::addColumn and QFETCH can carry a change in a data column.
Q_DECLARE_METATYPE(ListChange)

// The list the store keeps is copied at every change and by every reader: copies must behave as
// values, each change touching that copy alone, while sharing what they did not change.
class TestConfigurationList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsLikeTheValuesItWasMadeOf();
    void aChangeToACopyLeavesTheOriginalAlone_data();
    void aChangeToACopyLeavesTheOriginalAlone();
    void equalityIsByValue_data();
    void equalityIsByValue();
};

void TestConfigurationList::readsLikeTheValuesItWasMadeOf()
{
    // The values come from fourNamed, so the list built from them holds equal configurations in
    // the same order.
    const QList<RunnerConfiguration> values = fourNamed().toList();
    const ConfigurationList list(values);
    QCOMPARE(list.size(), 4);
    QVERIFY(!list.isEmpty());
    // A default-constructed list is empty.
    QVERIFY(ConfigurationList().isEmpty());
    QCOMPARE(list.toList(), values);
    QCOMPARE(list.first(), values.first());
    QCOMPARE(list.constFirst(), values.first());
    QCOMPARE(list.at(2), values.at(2));
    QCOMPARE(list[3], values.at(3));
    QCOMPARE(namesIn(list),
             QStringList({QStringLiteral("Delta"),
                          QStringLiteral("alpha"),
                          QStringLiteral("App 10"),
                          QStringLiteral("App 2")}));
    // contains matches by value: the next lines show that a copy of the same entry with another
    // name is not found.
    QVERIFY(list.contains(values.at(1)));
    RunnerConfiguration renamed = values.at(1);
    renamed.name = QStringLiteral("Other");
    QVERIFY(!list.contains(renamed));
    // Random access, as the algorithms over the store's list expect.
    const auto found = std::find_if(list.cbegin(), list.cend(), [&](const RunnerConfiguration &c) {
        return c.id == values.at(2).id;
    });
    // Subtracting iterators gives index 2, which needs random-access iterators.
    QCOMPARE(found - list.cbegin(), 2);
    QCOMPARE(found->name, QStringLiteral("App 10"));
    // Stepping back one from cend reaches the last entry, "App 2".
    QCOMPARE((list.cend() - 1)->name, QStringLiteral("App 2"));
}

void TestConfigurationList::aChangeToACopyLeavesTheOriginalAlone_data()
{
    QTest::addColumn<ListChange>("change");
    QTest::addColumn<QStringList>("names");
    // Places in the original whose configuration the changed copy still shares.
    QTest::addColumn<QList<int>>("shared");

    // Appending adds an element without touching existing ones, so all four original places stay
    // shared.
    QTest::newRow("appended") << ListChange([](ConfigurationList &l) {
        l.append(configuration(QStringLiteral("Echo")));
    }) << QStringList{"Delta", "alpha", "App 10", "App 2", "Echo"}
                              << QList<int>{0, 1, 2, 3};
    // Replacing place 1 with a renamed copy breaks sharing there only; places 0, 2 and 3 are still
    // the original objects.
    QTest::newRow("replaced") << ListChange([](ConfigurationList &l) {
        RunnerConfiguration renamed = l.at(1);
        renamed.name = QStringLiteral("Beta");
        l.replace(1, renamed);
    }) << QStringList{"Delta", "Beta", "App 10", "App 2"}
                              << QList<int>{0, 2, 3};
    // A move only reorders elements, so every original element is still present, at a new index.
    QTest::newRow("moved forward")
            << ListChange([](ConfigurationList &l) { l.move(0, 3); })
            << QStringList{"alpha", "App 10", "App 2", "Delta"} << QList<int>{0, 1, 2, 3};
    QTest::newRow("moved back") << ListChange([](ConfigurationList &l) { l.move(3, 1); })
                                << QStringList{"Delta", "App 2", "alpha", "App 10"}
                                << QList<int>{0, 1, 2, 3};
    // removeIf returns how many entries it dropped. "App 10" and "App 2" start with 'A' but
    // "alpha" does not, so two are removed and places 0 and 1 remain shared.
    QTest::newRow("removed where") << ListChange([](ConfigurationList &l) {
        QCOMPARE(l.removeIf([](const RunnerConfiguration &c) {
            return c.name.startsWith(QLatin1Char('A'));
        }),
                 2);
    }) << QStringList{"Delta", "alpha"}
                                   << QList<int>{0, 1};
    // Removing Delta at place 0 leaves the other three original elements shared.
    QTest::newRow("removed at") << ListChange([](ConfigurationList &l) { l.removeAt(0); })
                                << QStringList{"alpha", "App 10", "App 2"} << QList<int>{1, 2, 3};
    // After clear nothing from the original is left in the copy.
    QTest::newRow("cleared") << ListChange([](ConfigurationList &l) { l.clear(); }) << QStringList{}
                             << QList<int>{};
    // The expected order puts "alpha" before "App" and "App 2" before "App 10", so the name sort
    // ignores case and compares digit runs by number.
    QTest::newRow("sorted by name")
            << ListChange([](ConfigurationList &l) { l.sortByName(); })
            << QStringList{"alpha", "App 2", "App 10", "Delta"} << QList<int>{0, 1, 2, 3};
    // Equal names keep their order, as the store's name order promises.
    QTest::newRow("sorted, equal names") << ListChange([](ConfigurationList &l) {
        // The new "app 2" at place 0 is a fresh element, so place 0 is no longer shared. It sorts
        // just before the equal-named "App 2", which came later in the list.
        l.replace(0, configuration(QStringLiteral("app 2")));
        l.sortByName();
    }) << QStringList{"alpha", "app 2", "App 2", "App 10"}
                                         << QList<int>{1, 2, 3};
}

void TestConfigurationList::aChangeToACopyLeavesTheOriginalAlone()
{
    QFETCH(ListChange, change);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, shared);

    const ConfigurationList original = fourNamed();
    const QList<RunnerConfiguration> before = original.toList();
    // The change is applied to the copy only; the original is const and must match the snapshot
    // taken before the change.
    ConfigurationList changed = original;
    change(changed);
    QCOMPARE(namesIn(changed), names);
    QCOMPARE(original.toList(), before);

    // For each place in the original, checks whether some element of the changed list is the very
    // same object. Address equality is what shows the storage is still shared rather than
    // duplicated.
    for (int place = 0; place < original.size(); ++place) {
        const bool stillShared
                = std::any_of(changed.begin(), changed.end(), [&](const RunnerConfiguration &c) {
                      return &c == &original.at(place);
                  });
        QCOMPARE(stillShared, shared.contains(place));
    }
}

void TestConfigurationList::equalityIsByValue_data()
{
    QTest::addColumn<ListChange>("change");
    QTest::addColumn<bool>("equal");

    QTest::newRow("a copy") << ListChange([](ConfigurationList &) {}) << true;
    QTest::newRow("equal values, each made anew")
            << ListChange([](ConfigurationList &l) { l = ConfigurationList(l.toList()); }) << true;
    QTest::newRow("one made anew")
            << ListChange([](ConfigurationList &l) { l.replace(2, RunnerConfiguration(l.at(2))); })
            << true;
    // A single added environment override makes the lists unequal, so that field takes part in
    // equality.
    QTest::newRow("one field of one") << ListChange([](ConfigurationList &l) {
        RunnerConfiguration changed = l.at(3);
        changed.environmentOverrides.insert(QStringLiteral("KEY"), QStringLiteral("value"));
        l.replace(3, changed);
    }) << false;
    // move(0, 1) swaps the first two entries: same elements, different order, not equal.
    QTest::newRow("another order")
            << ListChange([](ConfigurationList &l) { l.move(0, 1); }) << false;
    QTest::newRow("one fewer") << ListChange([](ConfigurationList &l) { l.removeAt(3); }) << false;
    // Appending a duplicate of the last entry changes the size, so the lists differ even though
    // every element has an equal partner.
    QTest::newRow("one more, equal to the last")
            << ListChange([](ConfigurationList &l) { l.append(l.at(3)); }) << false;
}

void TestConfigurationList::equalityIsByValue()
{
    QFETCH(ListChange, change);
    QFETCH(bool, equal);

    const ConfigurationList original = fourNamed();
    ConfigurationList other = original;
    change(other);
    // Checks both operand orders and that != agrees with ==.
    QCOMPARE(other == original, equal);
    QCOMPARE(original == other, equal);
    QCOMPARE(other != original, !equal);
}

QS_REGISTER_TEST(TestConfigurationList);
#include "tst_ConfigurationList.moc"
