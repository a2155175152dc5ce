/*
 * Tests the simulator reservations that the coordinator exposes through simulatorReservations. A
 * simulator is in use while a run targets it, and reserving it for deletion is refused while it is
 * in use, already reserved or deleted. Complete, release and restore move a destination between
 * reserved, deleted and available. Each real change emits simulatorDestinationLifecycleChanged
 * once, and calls that change nothing emit nothing. Runs go through CoordinatorFixture and end by
 * exiting the fake session or by forceStop.
 */
#include "CoordinatorFixture.h"
#include "support/TestMain.h"

#include <QSignalSpy>

using Kind = RunnerActivity::Kind;

namespace {
// The one simulator every test reserves or runs on; "OTHER" and the Mac destination are never
// reserved.
const QString udid = QStringLiteral("5A3C2B1D-0000-4000-8000-000000000001");
}

class TestRunCoordinatorReservations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSimulatorOfTheCurrentRunIsInUse();
    void theSimulatorBeingAdmittedIsInUse();
    void reserveTwice();
    void reserveRefusals();
    void completeReleaseAndRestore();
    void aDeletedSimulatorRefusesRunsUntilRestored();
};

void TestRunCoordinatorReservations::theSimulatorOfTheCurrentRunIsInUse()
{
    CoordinatorFixture f;
    QVERIFY_EXPECTED(f.start(RunConfigurations::onSimulator(udid)));
    QVERIFY(f.waitForActivity(Kind::running));

    QVERIFY(f->simulatorReservations()->isSimulatorDestinationInUse(udid));
    QVERIFY(!f->simulatorReservations()->isSimulatorDestinationInUse(QStringLiteral("OTHER")));
    // While a run targets the simulator it can't be reserved for deletion.
    QVERIFY(!f->simulatorReservations()->reserveSimulatorDestinationForDeletion(udid));

    // Exiting the fake session with status 0 ends the run; once the coordinator is idle, the
    // simulator is free to reserve.
    f.driver->lastSession->exit(ExecutionTermination{0, {}, {}});
    QVERIFY(f.waitUntilIdle());
    QVERIFY(!f->simulatorReservations()->isSimulatorDestinationInUse(udid));
    QVERIFY(f->simulatorReservations()->reserveSimulatorDestinationForDeletion(udid));
}

void TestRunCoordinatorReservations::theSimulatorBeingAdmittedIsInUse()
{
    CoordinatorFixture f;
    QList<bool> inUseAtEachEvent;
    QList<bool> reservedAtEachEvent;
    // The lambda samples the state at each lifecycle event. Using the coordinator as context
    // object ties the connection to its lifetime.
    QObject::connect(
            f->simulatorReservations(),
            &SimulatorDestinationReservations::simulatorDestinationLifecycleChanged,
            f.coordinator.get(),
            [&] {
                inUseAtEachEvent.append(
                        f->simulatorReservations()->isSimulatorDestinationInUse(udid));
                reservedAtEachEvent.append(
                        f->simulatorReservations()->reserveSimulatorDestinationForDeletion(udid));
            });

    QVERIFY_EXPECTED(f.start(RunConfigurations::onSimulator(udid)));

    // All three events fire before start returns, and each one already sees the simulator in use
    // and refuses the reservation.
    QCOMPARE(inUseAtEachEvent, (QList<bool>{true, true, true}));
    QCOMPARE(reservedAtEachEvent, (QList<bool>{false, false, false}));
    f->forceStop();
    // A Mac is never in use by this test.
    QVERIFY_EXPECTED(f.start(RunConfigurations::onMac()));
    QVERIFY(!f->simulatorReservations()->isSimulatorDestinationInUse(
            ConfigurationFixtures::mac().identifier));
    f->forceStop();
}

void TestRunCoordinatorReservations::reserveTwice()
{
    CoordinatorFixture f;
    QSignalSpy changes(f->simulatorReservations(),
                       &SimulatorDestinationReservations::simulatorDestinationLifecycleChanged);

    QVERIFY(f->simulatorReservations()->reserveSimulatorDestinationForDeletion(udid));
    // A second reservation of the same simulator is refused and emits no event.
    QVERIFY(!f->simulatorReservations()->reserveSimulatorDestinationForDeletion(udid));
    QCOMPARE(changes.size(), 1);
}

void TestRunCoordinatorReservations::reserveRefusals()
{
    CoordinatorFixture f;
    QSignalSpy changes(f->simulatorReservations(),
                       &SimulatorDestinationReservations::simulatorDestinationLifecycleChanged);

    // An empty identifier is refused without an event.
    QVERIFY(!f->simulatorReservations()->reserveSimulatorDestinationForDeletion(QString()));
    QVERIFY(f->simulatorReservations()->reserveSimulatorDestinationForDeletion(udid));
    f->simulatorReservations()->completeSimulatorDestinationDeletion(udid);
    // A deleted simulator can't be reserved again; the two events are the reservation and the
    // deletion.
    QVERIFY(!f->simulatorReservations()->reserveSimulatorDestinationForDeletion(udid));
    QCOMPARE(changes.size(), 2);
}

void TestRunCoordinatorReservations::completeReleaseAndRestore()
{
    CoordinatorFixture f;
    QSignalSpy changes(f->simulatorReservations(),
                       &SimulatorDestinationReservations::simulatorDestinationLifecycleChanged);

    // Nothing held: nothing changes, nothing is sent.
    f->simulatorReservations()->completeSimulatorDestinationDeletion(udid);
    f->simulatorReservations()->releaseSimulatorDestinationReservation(udid);
    f->simulatorReservations()->restoreSimulatorDestination(udid);
    QCOMPARE(changes.size(), 0);
    // The no-op calls left the simulator available, so a run can still start on it.
    QVERIFY_EXPECTED(f.start(RunConfigurations::onSimulator(udid)));
    f->forceStop();
    changes.clear();

    QVERIFY(f->simulatorReservations()->reserveSimulatorDestinationForDeletion(udid));
    f->simulatorReservations()->releaseSimulatorDestinationReservation(udid);
    // Reserving and releasing each emit one event, and after the release the simulator can be
    // reserved again.
    QCOMPARE(changes.size(), 2);
    QVERIFY(f->simulatorReservations()->reserveSimulatorDestinationForDeletion(udid));

    // Restore from reserved, then from unavailable: one event each.
    changes.clear();
    f->simulatorReservations()->restoreSimulatorDestination(udid);
    QCOMPARE(changes.size(), 1);
    QVERIFY(f->simulatorReservations()->reserveSimulatorDestinationForDeletion(udid));
    f->simulatorReservations()->completeSimulatorDestinationDeletion(udid);
    changes.clear();
    f->simulatorReservations()->restoreSimulatorDestination(udid);
    QCOMPARE(changes.size(), 1);
    QVERIFY_EXPECTED(f.start(RunConfigurations::onSimulator(udid)));
    f->forceStop();
}

void TestRunCoordinatorReservations::aDeletedSimulatorRefusesRunsUntilRestored()
{
    CoordinatorFixture f;
    const RunnerConfiguration configuration = RunConfigurations::onSimulator(udid);
    QVERIFY(configuration.destination.isRunnable());
    QVERIFY(f->simulatorReservations()->reserveSimulatorDestinationForDeletion(udid));
    // Even though the configuration itself is runnable, start is refused with
    // destinationUnavailable naming the device. This holds both while the simulator is reserved
    // and after its deletion.
    QCOMPARE(f.start(configuration).error(),
             RunCoordinatorStartError::destinationUnavailable(QStringLiteral("iPhone 16")));
    f->simulatorReservations()->completeSimulatorDestinationDeletion(udid);
    QCOMPARE(f.start(configuration).error(),
             RunCoordinatorStartError::destinationUnavailable(QStringLiteral("iPhone 16")));

    f->simulatorReservations()->restoreSimulatorDestination(udid);
    // Restoring the deleted simulator makes it runnable again.
    QVERIFY_EXPECTED(f.start(configuration));
    f->forceStop();
}

QS_REGISTER_TEST(TestRunCoordinatorReservations);
#include "tst_RunCoordinatorReservations.moc"
