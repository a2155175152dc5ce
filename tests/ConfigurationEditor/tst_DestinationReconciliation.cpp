/*
 * Tests how a listing of run destinations is ordered for the menu and how a previously chosen
 * destination is carried into a new listing. The order rows feed orderedDestinations and compare
 * only the resulting names. The reconcile rows pass a listing and an optional previous choice to
 * reconcileDestinations, then check both the list that is shown and the id that is selected.
 * keptEntryCannotRun checks the entry that is kept when the previous choice is no longer listed:
 * it cannot run, carries one message, and keeps its identity.
 */
#include "EditorSamples.h"
#include "ViewModels/Configuration/DestinationReconciliation.h"
#include "support/TestMain.h"

#include <QTest>

using namespace EditorSamples;

namespace {

// Reduces destinations to their names in list order, so a comparison checks the order as well as
// the membership; an empty list gives an empty QStringList.
QStringList names(const QList<RunDestination> &destinations)
{
    QStringList result;
    for (const RunDestination &destination : destinations)
        result << destination.name;
    return result;
}

} // namespace

// The order of the destination menu and how a previous choice survives a new listing.
class TestDestinationReconciliation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void order_data();
    void order();
    void reconcile_data();
    void reconcile();
    void keptEntryCannotRun();
};

void TestDestinationReconciliation::order_data()
{
    QTest::addColumn<QList<RunDestination>>("listed");
    QTest::addColumn<QStringList>("ordered");

    // Kinds sort as Mac, then simulators, then devices. Within a kind, names compare by number, so
    // "iPhone 9" comes before "iPhone 16" even though a plain character compare would put "1"
    // ahead of "9".
    QTest::newRow("Mac, simulators, devices; names by number")
            << QList<RunDestination>{simulator(QStringLiteral("iPhone 16"), QStringLiteral("a")),
                                     mac(),
                                     device(QStringLiteral("Pad 2"), QStringLiteral("b")),
                                     simulator(QStringLiteral("iPhone 9"), QStringLiteral("c"))}
            << QStringList{QStringLiteral("My Mac"),
                           QStringLiteral("iPhone 9"),
                           QStringLiteral("iPhone 16"),
                           QStringLiteral("Pad 2")};
    // Names compare without regard to case, so "iPhone a" sorts before "iphone B" because a
    // precedes b.
    QTest::newRow("case ignored")
            << QList<RunDestination>{simulator(QStringLiteral("iphone B"), QStringLiteral("a")),
                                     simulator(QStringLiteral("iPhone a"), QStringLiteral("b"))}
            << QStringList{QStringLiteral("iPhone a"), QStringLiteral("iphone B")};
    // Names that are equal apart from case stay in the order the tool listed them. The ids "2"
    // then "1" show that the id does not break the tie either.
    QTest::newRow("equal names keep the tool's order")
            << QList<RunDestination>{device(QStringLiteral("Phone"), QStringLiteral("2")),
                                     device(QStringLiteral("phone"), QStringLiteral("1"))}
            << QStringList{QStringLiteral("Phone"), QStringLiteral("phone")};
    // The platform text picks the kind regardless of case, so "MACOS" still sorts first as the Mac
    // and "iOS simulator" sorts as a simulator, ahead of the device.
    QTest::newRow("platform kind ignores case")
            << QList<RunDestination>{device(QStringLiteral("A"), QStringLiteral("1")),
                                     destination(QStringLiteral("iOS simulator"),
                                                 QStringLiteral("B"),
                                                 QStringLiteral("2")),
                                     destination(QStringLiteral("MACOS"),
                                                 QStringLiteral("C"),
                                                 QStringLiteral("3"))}
            << QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")};
}

void TestDestinationReconciliation::order()
{
    QFETCH(QList<RunDestination>, listed);
    QFETCH(QStringList, ordered);
    QCOMPARE(names(orderedDestinations(listed)), ordered);
}

void TestDestinationReconciliation::reconcile_data()
{
    QTest::addColumn<QList<RunDestination>>("listed");
    QTest::addColumn<std::optional<RunDestination>>("previous");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("selected");

    const RunDestination sim = simulator();
    const RunDestination other = simulator(QStringLiteral("iPhone 15"), QStringLiteral("SIM-15"));
    RunDestination renamedPlatform = sim;
    renamedPlatform.platform = QStringLiteral("iOS Simulator (new)");

    // With no previous choice the first entry of the ordered list is selected; here that is the
    // Mac.
    QTest::newRow("no previous: first entry")
            << QList<RunDestination>{mac(), sim} << std::optional<RunDestination>()
            << QStringList{QStringLiteral("My Mac"), QStringLiteral("iPhone 16")} << mac().id();
    // An empty listing with no previous choice shows nothing and selects an empty id.
    QTest::newRow("no previous, empty list")
            << QList<RunDestination>{} << std::optional<RunDestination>() << QStringList{}
            << QString();
    // A previous choice that is still listed stays selected, and nothing extra is added to the
    // list.
    QTest::newRow("same id stays selected")
            << QList<RunDestination>{mac(), sim} << std::optional<RunDestination>(sim)
            << QStringList{QStringLiteral("My Mac"), QStringLiteral("iPhone 16")} << sim.id();
    // The previous simulator is matched to a listed entry with the same identifier even though its
    // platform text changed. The listed entry's id is selected, and no kept copy is added, so only
    // the two listed names appear, ordered by number.
    QTest::newRow("same identifier under another platform")
            << QList<RunDestination>{other, renamedPlatform} << std::optional<RunDestination>(sim)
            << QStringList{QStringLiteral("iPhone 15"), QStringLiteral("iPhone 16")}
            << renamedPlatform.id();
    // A previous choice that is no longer listed is kept at the top, ahead of the sorted listing,
    // and stays selected.
    QTest::newRow("gone: kept first")
            << QList<RunDestination>{mac(), other} << std::optional<RunDestination>(sim)
            << QStringList{QStringLiteral("iPhone 16"),
                           QStringLiteral("My Mac"),
                           QStringLiteral("iPhone 15")}
            << sim.id();
    // Even when the listing is empty, the vanished previous choice is shown alone and selected.
    QTest::newRow("gone from an empty list")
            << QList<RunDestination>{} << std::optional<RunDestination>(sim)
            << QStringList{QStringLiteral("iPhone 16")} << sim.id();
}

void TestDestinationReconciliation::reconcile()
{
    QFETCH(QList<RunDestination>, listed);
    QFETCH(std::optional<RunDestination>, previous);
    QFETCH(QStringList, shown);
    QFETCH(QString, selected);
    // reconcileDestinations returns the list to show and the id to select together.
    const ReconciledDestinations reconciled = reconcileDestinations(listed, previous);
    QCOMPARE(names(reconciled.destinations), shown);
    QCOMPARE(reconciled.selectedDestinationID, selected);
}

// A kept entry that is no longer listed must not be runnable. It gets a fixed explanation in both
// its reason and its "error" property, and it keeps its id and name so the selection still points
// at it.
void TestDestinationReconciliation::keptEntryCannotRun()
{
    RunDestination previous = simulator();
    // An earlier error is planted so the test can show that the kept entry's message replaces it
    // rather than keeping the old reason.
    previous.properties.insert(QStringLiteral("error"), QStringLiteral("older reason"));
    const ReconciledDestinations reconciled = reconcileDestinations({mac()}, previous);
    const RunDestination &kept = reconciled.destinations.first();
    const QString message
            = QStringLiteral("This destination is no longer available from the selected Xcode. "
                             "Choose a replacement to run or save changes.");
    QVERIFY(!kept.isEligible);
    QVERIFY(!kept.isRunnable());
    QCOMPARE(kept.ineligibilityReason, std::optional<QString>(message));
    QCOMPARE(kept.properties.value(QStringLiteral("error")), message);
    QCOMPARE(kept.id(), previous.id());
    QCOMPARE(kept.name, previous.name);
    // The listed entries after the kept one come through unchanged.
    QCOMPARE(reconciled.destinations.at(1), mac());
}

QS_REGISTER_TEST(TestDestinationReconciliation);
#include "tst_DestinationReconciliation.moc"
