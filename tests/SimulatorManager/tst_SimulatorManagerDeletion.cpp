/*
 * Tests how the simulator manager deletes a simulator. The checks cover the coordinator's reserve
 * and then release or complete calls, the invalidation mark stored for saved configurations and
 * their eligibility, and the status and error text and selection afterward. A table crosses
 * whether simctl fails, what the fake does to the catalog and whether the follow-up listing fails.
 * Other tests cover a store that cannot save, refusals before any deletion, a device no longer
 * listed and retrying a deletion whose outcome stayed unknown.
 */
#include "ManagerFixture.h"
#include "support/TestMain.h"

using namespace SampleSimulators;

namespace {

using Effect = FakeSimulatorService::DeletionEffect;

// The tool's refusal text, used both as the plain error and inside each unconfirmed message.
const QString refused = QStringLiteral("Unable to delete: device is busy.");
const QString listingDown = QStringLiteral("CoreSimulator is down.");

// Joins the fixed prefix, the tool's refusal and a space to the case-specific rest.
QString unconfirmed(const QString &rest)
{
    return QStringLiteral("Quillstem could not confirm whether iPhone 16 Pro was deleted after ")
            + refused + QLatin1Char(' ') + rest;
}

} // namespace

class SimulatorManagerDeletionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deletionOutcomes_data()
    {
        QTest::addColumn<bool>("toolFails");
        QTest::addColumn<Effect>("effect");
        QTest::addColumn<bool>("listingFails");
        QTest::addColumn<bool>("result");
        // Empty: no invalidation; else its wire text.
        QTest::addColumn<QString>("invalidation");
        QTest::addColumn<QString>("lastCall");
        QTest::addColumn<int>("setChanges");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("selected");

        const QString deleted = QStringLiteral("Deleted iPhone 16 Pro.");
        // A clean deletion completes the reservation, stores a deleted mark and moves the
        // selection to oldUDID.
        QTest::newRow("deleted") << false << Effect::removes << false << true << "deleted"
                                 << "complete" << 1 << deleted << "" << oldUDID;
        // A failing tool whose simulator is gone from the next listing counts as a full deletion.
        QTest::newRow("tool failed, simulator absent")
                << true << Effect::removes << false << true << "deleted"
                << "complete" << 1 << deleted << "" << oldUDID;
        // The device is still listed as available, so the reservation is released, no mark is
        // stored and the tool's text is the error.
        QTest::newRow("tool failed, still available")
                << true << Effect::keeps << false << false << ""
                << "release" << 0 << "" << refused << proUDID;
        // Listed but unavailable is unconfirmed: the reservation completes and saved references
        // are disabled.
        QTest::newRow("tool failed, listed unavailable")
                << true << Effect::makesUnavailable << false << false << "deletionUnconfirmed"
                << "complete" << 1 << ""
                << unconfirmed(QStringLiteral(
                           "CoreSimulator still listed the device, but reported it as "
                           "unavailable. Saved references were disabled as a precaution."))
                << proUDID;
        // With no listing to check against, the outcome is unconfirmed and the same precaution is
        // taken.
        QTest::newRow("tool failed, listing failed")
                << true << Effect::keeps << true << false << "deletionUnconfirmed"
                << "complete" << 1 << ""
                << unconfirmed(QStringLiteral("Quillstem also could not refresh the simulator "
                                              "list: ")
                               + listingDown
                               + QStringLiteral(" Saved references were disabled as a "
                                                "precaution."))
                << proUDID;
    }

    void deletionOutcomes()
    {
        QFETCH(bool, toolFails);
        QFETCH(Effect, effect);
        QFETCH(bool, listingFails);
        QFETCH(bool, result);
        QFETCH(QString, invalidation);
        QFETCH(QString, lastCall);
        QFETCH(int, setChanges);
        QFETCH(QString, status);
        QFETCH(QString, error);
        QFETCH(QString, selected);

        ManagerFixture fixture(proUDID);
        const RunnerConfiguration saved = fixture.save(QStringLiteral("App"), proUDID);
        QVERIFY(fixture.load());
        const SimulatorCatalog before = fixture.model->catalog();
        fixture.service.deletionEffect = effect;
        if (toolFails)
            fixture.service.deletionError = toolFailure(refused);
        if (listingFails)
            fixture.service.scriptedListings
                    = {std::unexpected(SimulatorCatalogError::command(toolFailure(listingDown)))};

        QCOMPARE(fixture.remove(proUDID), result);
        QCOMPARE(fixture.service.deletions, QStringList{proUDID});
        const auto mark = fixture.invalidation(proUDID);
        QCOMPARE(mark ? toWireText(*mark) : QString(), invalidation);
        // A configuration stays eligible exactly when no mark was stored.
        QCOMPARE(fixture.isEligible(saved.id), invalidation.isEmpty());
        // Every case reserves first, then either releases or completes; none leaves the simulator
        // reserved.
        QCOMPARE(fixture.coordinator.calls,
                 (QStringList{QStringLiteral("reserve ") + proUDID, lastCall + u' ' + proUDID}));
        QCOMPARE(fixture.coordinator.reserved.contains(proUDID), false);
        // Only a completed reservation marks the simulator unavailable in the coordinator.
        QCOMPARE(fixture.coordinator.unavailable.contains(proUDID), lastCall == u"complete");
        QCOMPARE(fixture.setChanges, setChanges);
        QCOMPARE(fixture.model->statusMessage(),
                 status.isEmpty() ? std::nullopt : std::optional(status));
        QCOMPARE(fixture.model->errorMessage(),
                 error.isEmpty() ? std::nullopt : std::optional(error));
        QCOMPARE(fixture.model->selectedDeviceID(), selected);
        // A failed listing leaves the model's catalog as it was before the deletion.
        if (listingFails)
            QCOMPARE(fixture.model->catalog(), before);
        QVERIFY(!fixture.model->isWorking());
    }

    // The deletion succeeded, but the unavailable state could not be saved. The call returns false
    // and the error names the store file. The configuration is still disabled in memory, with the
    // write left pending.
    void deletionThatCannotBeSaved()
    {
        ManagerFixture fixture(proUDID);
        const RunnerConfiguration saved = fixture.save(QStringLiteral("App"), proUDID);
        QVERIFY(fixture.load());
        fixture.failWrites = true;
        QCOMPARE(fixture.remove(proUDID), false);
        QCOMPARE(fixture.model->statusMessage(), std::nullopt);
        QCOMPARE(fixture.model->errorMessage(),
                 QStringLiteral("Deleted iPhone 16 Pro, but Quillstem could not save the "
                                "unavailable destination state: Could not write ")
                         + fixture.store.filePath()
                         + QStringLiteral(": disk full. Keep Quillstem open, correct the storage "
                                          "problem, and refresh to retry."));
        // Still unavailable in the running application.
        QVERIFY(!fixture.isEligible(saved.id));
        QVERIFY(fixture.store.hasPendingPersistence());
    }

    void unconfirmedDeletionThatCannotBeSaved()
    {
        ManagerFixture fixture(proUDID);
        QVERIFY(fixture.load());
        fixture.service.deletionError = toolFailure(refused);
        fixture.service.deletionEffect = Effect::keeps;
        fixture.service.scriptedListings
                = {std::unexpected(SimulatorCatalogError::command(toolFailure(listingDown)))};
        fixture.failWrites = true;
        QCOMPARE(fixture.remove(proUDID), false);
        // The unconfirmed message gets the failed save appended after its precaution sentence.
        QVERIFY(fixture.model->errorMessage()->endsWith(
                QStringLiteral(" Saved references were disabled as a precaution. Quillstem could "
                               "not save that precaution: Could not write ")
                + fixture.store.filePath() + QStringLiteral(": disk full.")));
    }

    // Each refusal names its own reason; only a run in use blames a run.
    void refusedDeletion_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("error");
        QTest::newRow("a run uses it")
                << "inUse"
                << "Stop the active run on iPhone 16 Pro before deleting that simulator.";
        QTest::newRow("another deletion holds it")
                << "reserved"
                << "Quillstem is already deleting iPhone 16 Pro. Wait for that deletion to finish.";
        QTest::newRow("its deletion completed")
                << "deleted"
                << "Quillstem already deleted iPhone 16 Pro. Refresh the list before trying again.";
    }

    // The in-use state marks a run on the simulator. The reserved state holds a reservation, and
    // the deleted state also completes it and stores a deleted mark. Calls made during setup are
    // cleared, so only the deletion's own calls are checked, and the earlier status must be
    // cleared by the refusal.
    void refusedDeletion()
    {
        QFETCH(QString, state);
        QFETCH(QString, error);
        ManagerFixture fixture(proUDID);
        QVERIFY(fixture.load());
        if (state == u"inUse") {
            fixture.coordinator.inUse.insert(proUDID);
        } else {
            fixture.coordinator.reserved.insert(proUDID);
            if (state == u"deleted") {
                fixture.coordinator.completeSimulatorDestinationDeletion(proUDID);
                QVERIFY(fixture.store
                                .invalidateSimulatorDestination(
                                        proUDID, SimulatorDestinationInvalidationKind::deleted)
                                .has_value());
            }
        }
        fixture.coordinator.calls.clear();
        fixture.model->setStatusMessage(QStringLiteral("Earlier status."));

        QCOMPARE(fixture.remove(proUDID), false);
        QCOMPARE(fixture.model->errorMessage(), error);
        QCOMPARE(fixture.model->statusMessage(), std::nullopt);
        QVERIFY(fixture.service.deletions.isEmpty());
        // A refused deletion never calls restore, unlike the retry in
        // unconfirmedDeletionCanBeRetried, where restore comes before reserve.
        QVERIFY(!fixture.coordinator.calls.contains(QStringLiteral("restore ") + proUDID));
        QVERIFY(!fixture.model->isWorking());
    }

    void missingSimulatorIsRefused()
    {
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        // A real device with a udid the catalog does not list, refused before the coordinator is
        // called at all.
        SimulatorDevice gone = fixture.device(proUDID);
        gone.udid = QStringLiteral("GONE");
        QS_AWAIT(deleted, fixture.model->deleteSimulator(gone));
        QVERIFY(!deleted);
        QCOMPARE(fixture.model->errorMessage(),
                 QStringLiteral("The selected simulator is no longer available. Refresh the list "
                                "and try again."));
        QVERIFY(fixture.coordinator.calls.isEmpty());
    }

    // A deletion whose outcome stayed unknown leaves the simulator unavailable; deleting it
    // again settles it instead of being refused as if a run used it.
    void unconfirmedDeletionCanBeRetried()
    {
        ManagerFixture fixture(proUDID);
        const RunnerConfiguration saved = fixture.save(QStringLiteral("App"), proUDID);
        QVERIFY(fixture.load());
        fixture.service.deletionError = toolFailure(refused);
        fixture.service.deletionEffect = Effect::keeps;
        fixture.service.scriptedListings
                = {std::unexpected(SimulatorCatalogError::command(toolFailure(listingDown)))};
        // The first attempt fails with the listing down, leaving a deletionUnconfirmed mark and
        // the simulator unavailable.
        QCOMPARE(fixture.remove(proUDID), false);
        QVERIFY(fixture.coordinator.unavailable.contains(proUDID));
        QCOMPARE(fixture.invalidation(proUDID),
                 SimulatorDestinationInvalidationKind::deletionUnconfirmed);
        fixture.coordinator.calls.clear();

        fixture.service.deletionError.reset();
        fixture.service.deletionEffect = Effect::removes;
        // The retry restores the simulator, reserves it and completes it, replacing the
        // unconfirmed mark with deleted.
        QCOMPARE(fixture.remove(proUDID), true);
        QCOMPARE(fixture.coordinator.calls,
                 (QStringList{QStringLiteral("restore ") + proUDID,
                              QStringLiteral("reserve ") + proUDID,
                              QStringLiteral("complete ") + proUDID}));
        QCOMPARE(fixture.invalidation(proUDID), SimulatorDestinationInvalidationKind::deleted);
        QVERIFY(!fixture.isEligible(saved.id));
        QCOMPARE(fixture.model->statusMessage(), QStringLiteral("Deleted iPhone 16 Pro."));
        QCOMPARE(fixture.model->errorMessage(), std::nullopt);
    }
};

QS_REGISTER_TEST(SimulatorManagerDeletionTest);
#include "tst_SimulatorManagerDeletion.moc"
