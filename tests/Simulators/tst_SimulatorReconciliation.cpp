/*
 * Checks SimulatorService::reconcileSimulatorDestinations, which compares a fresh simulator
 * listing with the store's recorded invalidations and the lifecycle coordinator's unavailable set.
 * Each test first runs markUnconfirmed to set up a configuration whose simulator was reserved,
 * invalidated and completed. It then reconciles a listing and inspects both the store's snapshot
 * and the fake coordinator's recorded calls. A listed, available simulator marked
 * deletionUnconfirmed is restored. Unavailable, missing or deleted ones keep their mark, and a
 * failed store write leaves the coordinator untouched so a later listing can retry.
 */
#include "Services/ConfigurationStore.h"
#include "Services/SimulatorService.h"
#include "support/ConfigurationFixtures.h"
#include "support/CoroutineTest.h"
#include "support/FakeLifecycleCoordinator.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

using ConfigurationFixtures::configuration;
using ConfigurationFixtures::simulator;

// kept is the udid the configuration targets; other is listed beside it, so reconciling must pick
// the right device.
const QString kept = QStringLiteral("5A3C1E2B-7D4F-4E8A-9B61-0C2D3E4F5A61");
const QString other = QStringLiteral("8F2E4D6C-1A3B-4C5D-8E7F-9A0B1C2D3E4F");

// Only udid and isAvailable vary between tests; the other fields are fixed.
SimulatorDevice listed(const QString &udid, bool isAvailable = true)
{
    SimulatorDevice device;
    device.udid = udid;
    device.name = QStringLiteral("iPhone 16");
    device.state = QStringLiteral("Shutdown");
    device.runtimeIdentifier = QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-18-4");
    device.runtimeName = QStringLiteral("iOS 18.4");
    device.isAvailable = isAvailable;
    return device;
}

} // namespace

class SimulatorReconciliationTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // Rebuilt in init over a fresh temporary folder, so each test starts with an empty store.
    std::unique_ptr<ConfigurationStore> m_store;
    FakeLifecycleCoordinator m_coordinator;
    // Read by the store's write callback on every save; true makes the next write fail with "disk
    // full".
    bool m_failWrites = false;
    QUuid m_configurationId;

    // A configuration on `kept`, whose simulator's delete could not be confirmed, and the
    // coordinator holding that simulator as unavailable, as the simulator manager leaves them.
    void markUnconfirmed(SimulatorDestinationInvalidationKind kind
                         = SimulatorDestinationInvalidationKind::deletionUnconfirmed)
    {
        // The returned id is kept so stored() can find this configuration again after
        // reconciliation rewrites the store.
        m_configurationId
                = m_store->save(configuration(QStringLiteral("App"), simulator(kept)), true).id;
        // The order follows a delete: reserve, invalidate in the store, then complete, after which
        // the coordinator lists kept as unavailable.
        QVERIFY(m_coordinator.reserveSimulatorDestinationForDeletion(kept));
        QVERIFY_EXPECTED(m_store->invalidateSimulatorDestination(kept, kind));
        m_coordinator.completeSimulatorDestinationDeletion(kept);
        // Cleared so tests see only the calls reconciliation itself makes.
        m_coordinator.calls.clear();
    }

    RunnerConfiguration stored() const
    {
        for (const RunnerConfiguration &c : m_store->snapshot().configurations) {
            if (c.id == m_configurationId)
                return c;
        }
        // Returns a default-constructed configuration when the id is not found.
        return {};
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_failWrites = false;
        // The coordinator is a member and is not rebuilt, so its containers are cleared by hand
        // between tests.
        m_coordinator.reserved.clear();
        m_coordinator.unavailable.clear();
        m_coordinator.calls.clear();
        // The write callback checks m_failWrites before delegating to PrivateFiles::writeFile, so
        // a test can make a save fail on demand.
        m_store = std::make_unique<ConfigurationStore>(
                AppPaths(m_folder->path()),
                nullptr,
                [this](const QByteArray &data,
                       const QString &path) -> std::expected<void, ConfigurationStore::WriteError> {
                    if (m_failWrites)
                        return std::unexpected(
                                ConfigurationStore::WriteError{path, QStringLiteral("disk full")});
                    return PrivateFiles::writeFile(path, data);
                });
    }

    void availableSimulatorIsRestored()
    {
        markUnconfirmed();
        QVERIFY(!stored().destination.isEligible);
        // Counts lifecycle-change signals; restoring one simulator must emit exactly one.
        QSignalSpy changes(
                &m_coordinator,
                &SimulatorDestinationLifecycleCoordinating::simulatorDestinationLifecycleChanged);

        QVERIFY_EXPECTED(SimulatorService::reconcileSimulatorDestinations(
                {listed(kept), listed(other)}, *m_store, m_coordinator));
        // Restoring clears the invalidation, makes the destination eligible again and drops both
        // the ineligibility reason and the "error" property.
        QVERIFY(m_store->snapshot().simulatorDestinationInvalidations.isEmpty());
        QVERIFY(stored().destination.isEligible);
        QCOMPARE(stored().destination.ineligibilityReason, std::nullopt);
        QVERIFY(!stored().destination.properties.contains(QStringLiteral("error")));
        // other has no invalidation, so only kept is restored: exactly one call.
        QCOMPARE(m_coordinator.calls, QStringList{QStringLiteral("restore ") + kept});
        QVERIFY(!m_coordinator.unavailable.contains(kept));
        QCOMPARE(changes.size(), 1);
    }

    void unavailableOrMissingSimulatorKeepsItsMark_data()
    {
        QTest::addColumn<QList<SimulatorDevice>>("devices");
        QTest::newRow("listed but unavailable")
                << QList<SimulatorDevice>{listed(kept, false), listed(other)};
        QTest::newRow("not listed") << QList<SimulatorDevice>{listed(other)};
        QTest::newRow("empty listing") << QList<SimulatorDevice>{};
    }

    void unavailableOrMissingSimulatorKeepsItsMark()
    {
        QFETCH(QList<SimulatorDevice>, devices);
        markUnconfirmed();
        QVERIFY_EXPECTED(
                SimulatorService::reconcileSimulatorDestinations(devices, *m_store, m_coordinator));
        // value() is compared so the kind must still be deletionUnconfirmed, not just present.
        QVERIFY(m_store->snapshot().simulatorDestinationInvalidations.value(kept)
                == SimulatorDestinationInvalidationKind::deletionUnconfirmed);
        QVERIFY(!stored().destination.isEligible);
        QVERIFY(m_coordinator.calls.isEmpty());
        QVERIFY(m_coordinator.unavailable.contains(kept));
    }

    void confirmedDeletionIsNeverUndone()
    {
        // With the deleted kind, the simulator is listed and available, yet nothing is restored.
        markUnconfirmed(SimulatorDestinationInvalidationKind::deleted);
        QVERIFY_EXPECTED(SimulatorService::reconcileSimulatorDestinations(
                {listed(kept)}, *m_store, m_coordinator));
        QVERIFY(m_store->snapshot().simulatorDestinationInvalidations.value(kept)
                == SimulatorDestinationInvalidationKind::deleted);
        QVERIFY(m_coordinator.calls.isEmpty());
    }

    void failedWriteLeavesTheCoordinatorAlone()
    {
        markUnconfirmed();
        m_failWrites = true;
        const auto result = SimulatorService::reconcileSimulatorDestinations(
                {listed(kept)}, *m_store, m_coordinator);
        // A failed save comes back as the error with the writer's reason, and the coordinator is
        // not told, so it keeps kept unavailable.
        QVERIFY(!result);
        QCOMPARE(result.error().reason, QStringLiteral("disk full"));
        QVERIFY(m_coordinator.calls.isEmpty());
        QVERIFY(m_coordinator.unavailable.contains(kept));

        // The next listing tries again.
        m_failWrites = false;
        // The failed attempt persisted nothing, so the mark is still there and the same listing
        // now restores it.
        QVERIFY_EXPECTED(SimulatorService::reconcileSimulatorDestinations(
                {listed(kept)}, *m_store, m_coordinator));
        QCOMPARE(m_coordinator.calls, QStringList{QStringLiteral("restore ") + kept});
    }
};

QS_REGISTER_TEST(SimulatorReconciliationTest);
#include "tst_SimulatorReconciliation.moc"
