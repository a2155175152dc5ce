/*
 * Tests how the configuration store marks configurations on a simulator as ineligible when the
 * simulator was deleted or its deletion is unconfirmed, and how reconciliation later lifts those
 * marks. Each test takes a fresh store from the fixture, saves configurations onto simulator
 * destinations, then calls invalidateSimulatorDestination or
 * reconcileSimulatorDestinationInvalidations. It then checks the snapshot, the messages kept per
 * simulator and the persisted file. Both calls give a result that tests false on failure and
 * dereferences to its value. Setting m_failWrites shows what stays published and what stays
 * pending when the write behind a change fails.
 */
#include "ConfigurationStoreFixture.h"
#include "Services/ConfigurationStore.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QJsonObject>
#include <QSignalSpy>

using namespace ConfigurationFixtures;

// Simulators that were deleted, or whose deletion is unconfirmed, and the configurations on them.
class TestSimulatorDestinationInvalidation : public ConfigurationStoreFixture
{
    Q_OBJECT

private Q_SLOTS:
    // The fixture is reset before each test function, since the tests below move m_now and turn
    // m_failWrites on.
    void init() { resetFixture(); }
    void invalidationMarksEveryConfigurationOnTheSimulator();
    void invalidationKeepsAnotherIneligibilityReason();
    void reconciliationClearsOnlyUnconfirmedMarks();
    void failedWritesStayPendingWithTheirError();
    void failedReconciliationPublishesNothing();
};

void TestSimulatorDestinationInvalidation::invalidationMarksEveryConfigurationOnTheSimulator()
{
    auto store = makeStore();
    const RunnerConfiguration one = store->save(
            configuration(QStringLiteral("One"), simulator(QStringLiteral("SIM-1"))), true);
    const RunnerConfiguration two = store->save(
            configuration(QStringLiteral("Two"), simulator(QStringLiteral("SIM-1"))), false);
    const RunnerConfiguration other = store->save(
            configuration(QStringLiteral("Other"), simulator(QStringLiteral("SIM-2"))), false);
    // The clock moves a minute on, so updatedAt can only equal m_now if the invalidation stamped
    // it.
    m_now = m_now.addSecs(60);

    // Two configurations share SIM-1, so the ids returned are exactly those two, in that order;
    // the one on SIM-2 is left out.
    const auto ids = store->invalidateSimulatorDestination(
            QStringLiteral("SIM-1"), SimulatorDestinationInvalidationKind::deleted);
    QVERIFY_EXPECTED(ids);
    QCOMPARE(*ids, (QList<QUuid>{one.id, two.id}));
    const QString deleted = QStringLiteral(
            "This simulator was deleted. Choose a replacement to run or save changes.");
    // Each configuration but the SIM-2 one must carry the deleted message twice, as its reason and
    // as its "error" property; the SIM-2 one must compare equal to what save returned.
    for (const RunnerConfiguration &c : store->snapshot().configurations) {
        if (c.id == other.id) {
            QCOMPARE(c, other);
            continue;
        }
        QVERIFY(!c.destination.isEligible);
        QCOMPARE(c.destination.ineligibilityReason, std::optional(deleted));
        QCOMPARE(c.destination.properties.value(QStringLiteral("error")), deleted);
        QCOMPARE(c.updatedAt, m_now);
    }
    // Messages are kept per simulator id, so SIM-2, which was never invalidated, has none.
    QCOMPARE(store->simulatorDestinationInvalidationMessage(QStringLiteral("SIM-1")),
             std::optional(deleted));
    QCOMPARE(store->simulatorDestinationInvalidationMessage(QStringLiteral("SIM-2")), std::nullopt);
    // The file records the invalidation under the simulator id as its kind, the word deleted, not
    // as the message text.
    QCOMPARE(fileObject().value(QStringLiteral("simulatorDestinationInvalidations")).toObject(),
             (QJsonObject{{QStringLiteral("SIM-1"), QStringLiteral("deleted")}}));

    // The other kind replaces reason and "error".
    const auto again = store->invalidateSimulatorDestination(
            QStringLiteral("SIM-1"), SimulatorDestinationInvalidationKind::deletionUnconfirmed);
    QVERIFY_EXPECTED(again);
    // Invalidating an already marked simulator is not skipped: both configurations are returned
    // again and rewritten with the new message.
    QCOMPARE(again->size(), 2);
    const QString unconfirmed = QStringLiteral("Quillstem could not confirm whether this simulator "
                                               "still exists after a delete attempt. Refresh the "
                                               "simulator list before choosing a destination.");
    const RunnerConfiguration *first = &store->snapshot().configurations.constFirst();
    QCOMPARE(first->destination.ineligibilityReason, std::optional(unconfirmed));
    QCOMPARE(first->destination.properties.value(QStringLiteral("error")), unconfirmed);

    // A configuration saved later onto the invalidated simulator is marked as it enters.
    const RunnerConfiguration late = store->save(
            configuration(QStringLiteral("Late"), simulator(QStringLiteral("SIM-1"))), true);
    QVERIFY(!late.destination.isEligible);
    // Late was saved with true, yet the test expects One to stay the active configuration.
    QCOMPARE(store->snapshot().activeConfigurationID, std::optional(one.id));
}

void TestSimulatorDestinationInvalidation::invalidationKeepsAnotherIneligibilityReason()
{
    auto store = makeStore();
    RunDestination busy = simulator(QStringLiteral("SIM-1"));
    // The destination is already ineligible for a reason of its own before the simulator is
    // invalidated.
    busy.isEligible = false;
    busy.ineligibilityReason = QStringLiteral("The runtime is not installed.");
    const RunnerConfiguration c = store->save(configuration(QStringLiteral("Busy"), busy), false);
    const auto ids = store->invalidateSimulatorDestination(
            QStringLiteral("SIM-1"), SimulatorDestinationInvalidationKind::deleted);
    QVERIFY_EXPECTED(ids);
    // The configuration is still counted among those on the simulator, but it is stored exactly as
    // saved, so its earlier reason is not overwritten.
    QCOMPARE(*ids, QList<QUuid>{c.id});
    QCOMPARE(store->snapshot().configurations.constFirst(), c);
}

void TestSimulatorDestinationInvalidation::reconciliationClearsOnlyUnconfirmedMarks()
{
    auto store = makeStore();
    RunDestination unconfirmedDestination = simulator(QStringLiteral("SIM-1"));
    // An extra property lets the test check that lifting the mark gives back the original
    // properties, not just a destination without "error".
    unconfirmedDestination.properties.insert(QStringLiteral("OS"), QStringLiteral("18.4"));
    const RunnerConfiguration onUnconfirmed
            = store->save(configuration(QStringLiteral("A"), unconfirmedDestination), true);
    store->save(configuration(QStringLiteral("B"), simulator(QStringLiteral("SIM-2"))), false);
    // SIM-1 gets the unconfirmed kind and SIM-2 the deleted kind, so the reconciliation below can
    // tell them apart.
    QVERIFY_EXPECTED(store->invalidateSimulatorDestination(
            QStringLiteral("SIM-1"), SimulatorDestinationInvalidationKind::deletionUnconfirmed));
    QVERIFY_EXPECTED(store->invalidateSimulatorDestination(
            QStringLiteral("SIM-2"), SimulatorDestinationInvalidationKind::deleted));
    m_now = m_now.addSecs(120);

    // Both ids are passed, yet only SIM-1 is cleared and returned: the deleted mark on SIM-2
    // stays.
    const auto cleared = store->reconcileSimulatorDestinationInvalidations(
            {QStringLiteral("SIM-1"), QStringLiteral("SIM-2")});
    QVERIFY_EXPECTED(cleared);
    QCOMPARE(*cleared, QSet<QString>{QStringLiteral("SIM-1")});
    const RunnerConfiguration restored = store->snapshot().configurations.at(0);
    QVERIFY(restored.destination.isEligible);
    QVERIFY(!restored.destination.ineligibilityReason);
    // The restored destination equals the saved one in full, OS property kept and "error" gone,
    // while updatedAt moves to the advanced clock.
    QCOMPARE(restored.destination.properties, unconfirmedDestination.properties);
    QCOMPARE(restored.updatedAt, m_now);
    QCOMPARE(restored.destination, onUnconfirmed.destination);
    QVERIFY(!store->snapshot().configurations.at(1).destination.isEligible);
    // The invalidations left in the snapshot are SIM-2's alone.
    QCOMPARE(store->snapshot().simulatorDestinationInvalidations.keys(),
             QStringList{QStringLiteral("SIM-2")});

    // Nothing left to clear: nothing changes and nothing is written.
    const int writesBefore = writes();
    const auto none = store->reconcileSimulatorDestinationInvalidations(
            {QStringLiteral("SIM-1"), QStringLiteral("SIM-2")});
    QVERIFY_EXPECTED(none);
    QVERIFY(none->isEmpty());
    QCOMPARE(writes(), writesBefore);
}

void TestSimulatorDestinationInvalidation::failedWritesStayPendingWithTheirError()
{
    auto store = makeStore();
    // Counts changes of the persistence state: once when the failed write leaves the store
    // pending, once when a later write succeeds.
    QSignalSpy persistence(store.get(), &ConfigurationStore::persistenceStateChanged);
    // Every write fails from here until the flag is cleared.
    m_failWrites = true;
    const RunnerConfiguration saved = store->save(configuration(QStringLiteral("App")), true);
    // The callers see success; the state is published and in memory, and once the write on the
    // store's own thread has ended, pending.
    QCOMPARE(store->activeConfiguration(), std::optional(saved));
    // The write runs on the store's own thread, so the pending state and the error are only
    // checked after waiting for it.
    store->waitForWrites();
    QVERIFY(store->hasPendingPersistence());
    QVERIFY(store->lastWriteError());
    QVERIFY(store->lastWriteError()->description().contains(QStringLiteral("the disk is full")));
    QCOMPARE(persistence.count(), 1);
    // No file exists, since the only write so far failed.
    QVERIFY(!QFileInfo::exists(filePath()));

    // Invalidation hands the error to its caller and keeps the change.
    const auto invalidated = store->invalidateSimulatorDestination(
            QStringLiteral("SIM-1"), SimulatorDestinationInvalidationKind::deleted);
    // The invalidation's own write fails too, so its result is an error, while the configuration
    // in memory is marked all the same.
    QVERIFY(!invalidated);
    QVERIFY(!store->snapshot().configurations.constFirst().destination.isEligible);

    // A reconciliation with nothing to clear retries the write; a failed retry is reported.
    const auto stillFailing = store->reconcileSimulatorDestinationInvalidations({});
    QVERIFY(!stillFailing);
    QVERIFY(store->hasPendingPersistence());
    m_failWrites = false;
    // With writes allowed, the same call succeeds, clears the pending state and the error, and
    // makes the second persistence change.
    QVERIFY_EXPECTED(store->reconcileSimulatorDestinationInvalidations({}));
    QVERIFY(!store->hasPendingPersistence());
    QVERIFY(!store->lastWriteError());
    QCOMPARE(persistence.count(), 2);
    // The file now holds exactly the snapshot's JSON, invalidation included.
    QCOMPARE(fileObject(), store->snapshot().toJson());
}

void TestSimulatorDestinationInvalidation::failedReconciliationPublishesNothing()
{
    auto store = makeStore();
    store->save(configuration(QStringLiteral("A")), true);
    QVERIFY_EXPECTED(store->invalidateSimulatorDestination(
            QStringLiteral("SIM-1"), SimulatorDestinationInvalidationKind::deletionUnconfirmed));
    // Copied whole before the failing reconciliation, to compare with afterwards.
    const ConfigurationStoreSnapshot before = store->snapshot();
    QSignalSpy changed(store.get(), &ConfigurationStore::snapshotChanged);
    m_failWrites = true;
    // Unlike invalidation, which keeps its change when the write fails, a reconciliation whose
    // write fails leaves the snapshot as it was, emits no snapshotChanged and leaves nothing
    // pending.
    const auto cleared
            = store->reconcileSimulatorDestinationInvalidations({QStringLiteral("SIM-1")});
    QVERIFY(!cleared);
    QCOMPARE(store->snapshot(), before);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!store->hasPendingPersistence());
}

QS_REGISTER_TEST(TestSimulatorDestinationInvalidation);
#include "tst_SimulatorDestinationInvalidation.moc"
