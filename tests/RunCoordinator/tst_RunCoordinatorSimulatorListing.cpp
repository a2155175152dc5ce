#include "CoordinatorFixture.h"
#include "Models/SimulatorCatalog.h"
#include "Services/ConfigurationStore.h"
#include "Services/SimulatorService.h"
#include "support/GuardedTest.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QJsonArray>

// A simulator whose deletion ended without a confirmation, against the stand-in's simulator set:
// the configuration store marks it, the coordinator holds it as unavailable, and only a later
// listing that shows it available makes it runnable again.
class TestRunCoordinatorSimulatorListing : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void anUnconfirmedDeletionRefusesRunsUntilAListingRestoresIt();
};

void TestRunCoordinatorSimulatorListing::anUnconfirmedDeletionRefusesRunsUntilAListingRestoresIt()
{
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    const XcodeInstallation xcode{root.xcodeAppPath(),
                                  root.developerDirectory(),
                                  QStringLiteral("16.4"),
                                  QStringLiteral("16F6"),
                                  true};
    SimulatorService simulators(root.systemPaths());

    QS_AWAIT(catalog, simulators.simulatorCatalog(xcode));
    QVERIFY_EXPECTED(catalog);
    std::optional<SimulatorDevice> device;
    for (const SimulatorDevice &listed : catalog->devices) {
        if (listed.isAvailable) {
            device = listed;
            break;
        }
    }
    QVERIFY(device);

    CoordinatorFixture f;
    f.build->holds = true;
    ConfigurationStore configurations(f.paths);
    RunnerConfiguration saved = RunConfigurations::onSimulator(device->udid);
    saved.destination.name = device->name;
    configurations.save(saved, true);

    // The simulator manager's deletion: reserved, deleted without a confirmation.
    QVERIFY(f->simulatorReservations()->reserveSimulatorDestinationForDeletion(device->udid));
    QVERIFY_EXPECTED(configurations.invalidateSimulatorDestination(
            device->udid, SimulatorDestinationInvalidationKind::deletionUnconfirmed));
    f->simulatorReservations()->completeSimulatorDestinationDeletion(device->udid);

    const RunnerConfiguration marked = *configurations.activeConfiguration();
    QVERIFY(!marked.destination.isRunnable());
    const auto refusedFromStore = f.start(marked);
    QVERIFY(!refusedFromStore);
    QCOMPARE(refusedFromStore.error(),
             RunCoordinatorStartError::destinationUnavailable(device->name));
    // Even a copy made before the mark, still eligible, is refused by the coordinator.
    const auto refusedCopy = f.start(saved);
    QVERIFY(!refusedCopy);
    QCOMPARE(refusedCopy.error(), RunCoordinatorStartError::destinationUnavailable(device->name));

    // The simulator is still there: the next listing shows it available and restores it.
    QS_AWAIT(relisted, simulators.simulatorCatalog(xcode));
    QVERIFY_EXPECTED(relisted);
    QVERIFY_EXPECTED(SimulatorService::reconcileSimulatorDestinations(
            relisted->devices, configurations, *f->simulatorReservations()));

    const RunnerConfiguration restored = *configurations.activeConfiguration();
    QVERIFY(restored.destination.isRunnable());
    QVERIFY(!configurations.simulatorDestinationInvalidationMessage(device->udid));
    const auto admitted = f.start(restored);
    QVERIFY_EXPECTED(admitted);
    f->forceStop();
}

QS_REGISTER_TEST(TestRunCoordinatorSimulatorListing);
#include "tst_RunCoordinatorSimulatorListing.moc"
