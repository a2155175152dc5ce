/*
 * Qt Test cases for how SimulatorManagerModel applies simulator listings: which device ends up
 * selected, what a refresh leaves alone when it overlaps other work, fails or is cancelled, and
 * how a listing restores a destination whose deletion was unconfirmed. They also cover the model's
 * suggestion and message helpers. Each test builds a ManagerFixture and loads it. It then edits
 * the fake service's catalog or its hold and error switches, drives refresh through
 * QuillstemTest::runTask, and reads the model's state back. Each `_data` slot supplies rows to the
 * slot of the same name.
 */
#include "ManagerFixture.h"
#include "support/TestMain.h"

#include <QSignalSpy>

using namespace SampleSimulators;

namespace {

// A well-formed UDID used wherever a row must ask for a device that the listing does not contain.
const QString ghost = QStringLiteral("DEAD0000-0000-4000-8000-000000000000");

// Keeps listing order, so a QCOMPARE against a QStringList checks both which devices are listed
// and their order.
QStringList udids(const QList<SimulatorDevice> &devices)
{
    QStringList result;
    for (const SimulatorDevice &device : devices)
        result << device.udid;
    return result;
}

} // namespace

class SimulatorManagerListingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In every column an empty string means "none". `initial` seeds the fixture, `previous` is
    // selected after the first load, `requested` goes to refresh, and `listed` is what the service
    // still reports. For example, the "UDIDs compare exactly" row requests a lowercased proUDID.
    // That matches nothing, and there is no previous selection, so the first listed device,
    // oldUDID, is chosen.
    void selectionAfterAListing_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("expected");

        // Rows whose previous is empty never refresh, so their `listed` must be this full list to
        // match the first load's catalog.
        const QStringList all{oldUDID, strandedUDID, fifteenUDID, proUDID};
        QTest::newRow("first load, nothing asked: first listed") << ""
                                                                 << ""
                                                                 << "" << all << oldUDID;
        QTest::newRow("first load asks for a listed one") << proUDID << ""
                                                          << "" << all << proUDID;
        QTest::newRow("first load asks for one not listed") << ghost << ""
                                                            << "" << all << oldUDID;
        QTest::newRow("requested one listed wins over the previous")
                << "" << fifteenUDID << proUDID << all << proUDID;
        QTest::newRow("requested one gone: previous kept")
                << "" << fifteenUDID << ghost << all << fifteenUDID;
        QTest::newRow("requested and previous gone: first listed")
                << "" << fifteenUDID << ghost << QStringList{strandedUDID, proUDID} << strandedUDID;
        QTest::newRow("empty listing: nothing") << "" << fifteenUDID << "" << QStringList{} << "";
        QTest::newRow("UDIDs compare exactly") << ""
                                               << "" << proUDID.toLower() << all << oldUDID;
    }

    // Rows with an empty previous check only what the first load selects. The other rows select
    // `previous`, shrink the service catalog to `listed`, then refresh with `requested` to see
    // which candidate survives.
    void selectionAfterAListing()
    {
        QFETCH(QString, initial);
        QFETCH(QString, previous);
        QFETCH(QString, requested);
        QFETCH(QStringList, listed);
        QFETCH(QString, expected);
        // Turns the empty-string convention of the data rows into the optional values the model's
        // API takes.
        const auto optional = [](const QString &text) {
            return text.isEmpty() ? std::nullopt : std::optional(text);
        };

        ManagerFixture fixture(optional(initial));
        QVERIFY(fixture.load());
        if (!previous.isEmpty()) {
            fixture.model->setSelectedDeviceID(previous);
            QList<SimulatorDevice> kept;
            // Filtering walks the service catalog, so the kept devices stay in catalog order.
            // `listed` must be given in that same order for the comparison below to hold.
            for (const SimulatorDevice &device : std::as_const(fixture.service.catalog.devices)) {
                if (listed.contains(device.udid))
                    kept << device;
            }
            fixture.service.catalog.devices = kept;
            QVERIFY(QuillstemTest::runTask(fixture.model->refresh(optional(requested), true)));
        }
        QCOMPARE(udids(fixture.model->catalog().devices), listed);
        QCOMPARE(fixture.model->selectedDeviceID(), optional(expected));
        // A selected device resolves exactly when a selection is expected. An ID that does not
        // resolve would fail this check.
        QCOMPARE(fixture.model->selectedDevice().has_value(), !expected.isEmpty());
    }

    // The listing is parked (heldCount 1) before the selection changes. This proves that a choice
    // made while a refresh is in flight is not overwritten when the held result lands.
    void selectionMadeDuringTheListingStays()
    {
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        fixture.service.holdsListings = true;
        auto refreshing = fixture.model->refresh(std::nullopt, true);
        QCOMPARE(fixture.service.heldCount, 1);
        fixture.model->setSelectedDeviceID(proUDID);
        fixture.service.release();
        QVERIFY(QuillstemTest::runTask(std::move(refreshing)));
        QCOMPARE(fixture.model->selectedDeviceID(), proUDID);
    }

    // The spy is attached after load, so only the refresh's signal is counted. The count is one
    // even though the selected ID does not change.
    void everyListingPublishesTheSelection()
    {
        ManagerFixture fixture(proUDID);
        QVERIFY(fixture.load());
        QSignalSpy selections(fixture.model.get(), &SimulatorManagerModel::selectedDeviceIDChanged);
        QVERIFY(QuillstemTest::runTask(fixture.model->refresh(proUDID, true)));
        QCOMPARE(selections.size(), 1);
        QCOMPARE(fixture.model->selectedDeviceID(), proUDID);
    }

    // A refresh with false as its second argument keeps the review, the status and the change
    // counter untouched. With true it lifts the review, counts one change, replaces the status and
    // leaves no error.
    void userRefreshLiftsTheReviewAndSaysSo()
    {
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        // An uncertain create that nothing confirms leaves a review pending.
        fixture.service.mutationError = SimulatorMutationExecutionError::outcomeUnknown(
                toolFailure(QStringLiteral("Lost the answer.")));
        QCOMPARE(fixture.create(QStringLiteral("Lost")), false);
        QVERIFY(fixture.model->requiresMutationReview());
        // Reset so that the comparisons below count only changes made by the refreshes.
        fixture.setChanges = 0;
        fixture.model->setStatusMessage(QStringLiteral("Earlier status."));

        QVERIFY(QuillstemTest::runTask(fixture.model->refresh(std::nullopt, false)));
        QVERIFY(fixture.model->requiresMutationReview());
        QCOMPARE(fixture.setChanges, 0);
        QCOMPARE(fixture.model->statusMessage(), QStringLiteral("Earlier status."));

        QVERIFY(QuillstemTest::runTask(fixture.model->refresh(std::nullopt, true)));
        QVERIFY(!fixture.model->requiresMutationReview());
        QCOMPARE(fixture.setChanges, 1);
        QCOMPARE(fixture.model->statusMessage(), QStringLiteral("Simulator list refreshed."));
        QCOMPARE(fixture.model->errorMessage(), std::nullopt);
        QVERIFY(!fixture.model->isLoading());
    }

    // A create is parked in the service while the refresh runs. An unchanged listingCount shows
    // the refresh returned without listing and without setting an error or loading state.
    void refreshWhileBusyChangesNothing()
    {
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        fixture.model->setStatusMessage(QStringLiteral("Kept."));
        fixture.service.holdsMutations = true;
        auto creating = fixture.model->createSimulator(QStringLiteral("New"), ios184, iPhone16);
        // QTRY_COMPARE spins the event loop until the asynchronous create reaches the service.
        QTRY_COMPARE(fixture.service.heldCount, 1);
        QVERIFY(fixture.model->isWorking());
        const int listings = fixture.service.listingCount;

        QVERIFY(QuillstemTest::runTask(fixture.model->refresh(std::nullopt, true)));
        QCOMPARE(fixture.service.listingCount, listings);
        QVERIFY(!fixture.model->isLoading());
        QCOMPARE(fixture.model->errorMessage(), std::nullopt);

        // Letting the held create finish before the test ends keeps the coroutine from outliving
        // the fixture.
        fixture.service.release();
        QS_AWAIT(created, std::move(creating));
        QVERIFY(created);
    }

    // The expected error is checked as a substring of the model's error message.
    void failedListingKeepsWhatIsShown_data()
    {
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<QString>("error");
        QTest::newRow("the listing fails") << false << "CoreSimulator is down.";
        QTest::newRow("the store cannot save the reconciliation") << true << "disk full";
    }

    // Both a listing error and a store that refuses to save the reconciliation must leave the
    // catalog and selection as they were, clear the status and report the error.
    void failedListingKeepsWhatIsShown()
    {
        QFETCH(bool, storeFails);
        QFETCH(QString, error);
        ManagerFixture fixture(fifteenUDID);
        QVERIFY(fixture.load());
        const SimulatorCatalog before = fixture.model->catalog();
        fixture.model->setStatusMessage(QStringLiteral("Earlier status."));

        // Makes the new listing differ from what is shown, so an unchanged catalog proves the
        // listing's result was discarded.
        fixture.service.catalog.devices.removeLast();
        if (storeFails) {
            // A mark the listing would clear, and a disk that refuses the change.
            QVERIFY(fixture.store
                            .invalidateSimulatorDestination(
                                    fifteenUDID,
                                    SimulatorDestinationInvalidationKind::deletionUnconfirmed)
                            .has_value());
            // Makes the fixture store reject the write the reconciliation would need.
            fixture.failWrites = true;
        } else {
            fixture.service.listingError = listingFailure();
        }
        // Asking for proUDID shows that a failed refresh also ignores the requested selection:
        // fifteenUDID stays selected.
        QVERIFY(QuillstemTest::runTask(fixture.model->refresh(proUDID, false)));
        QVERIFY(fixture.model->errorMessage().value_or(QString()).contains(error));
        QCOMPARE(fixture.model->statusMessage(), std::nullopt);
        QCOMPARE(fixture.model->catalog(), before);
        QCOMPARE(fixture.model->selectedDeviceID(), fifteenUDID);
        QVERIFY(!fixture.model->isLoading());
    }

    // Stop is requested while the listing is held. The emptied catalog must never be applied, the
    // old error is cleared with no new one, and all four devices stay shown.
    void cancelledRefreshShowsNothing()
    {
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        fixture.model->setErrorMessage(QStringLiteral("Old error."));
        fixture.service.holdsListings = true;
        std::stop_source stop;
        auto refreshing = fixture.model->refresh(std::nullopt, false, stop.get_token());
        // If the cancelled result were applied, the catalog would become empty. The size check
        // below would catch that.
        fixture.service.catalog.devices.clear();
        stop.request_stop();
        fixture.service.release();
        QVERIFY(QuillstemTest::runTask(std::move(refreshing)));
        QCOMPARE(fixture.model->errorMessage(), std::nullopt);
        QCOMPARE(fixture.model->catalog().devices.size(), 4);
        QVERIFY(!fixture.model->isLoading());
    }

    void listingRestoresAnUnconfirmedDeletion_data()
    {
        QTest::addColumn<bool>("listedAvailable");
        QTest::newRow("listed available again") << true;
        QTest::newRow("listed unavailable") << false;
    }

    // The saved configuration is made ineligible by a completed deletion reservation plus a
    // deletionUnconfirmed invalidation. The next load then depends on availability. If the device
    // is listed available, eligibility returns and both the invalidation and the coordinator's
    // unavailable entry go away. If it is listed unavailable, all three stay.
    void listingRestoresAnUnconfirmedDeletion()
    {
        QFETCH(bool, listedAvailable);
        ManagerFixture fixture;
        const RunnerConfiguration saved = fixture.save(QStringLiteral("App"), fifteenUDID);
        QVERIFY(fixture.coordinator.reserveSimulatorDestinationForDeletion(fifteenUDID));
        fixture.coordinator.completeSimulatorDestinationDeletion(fifteenUDID);
        QVERIFY(fixture.store
                        .invalidateSimulatorDestination(
                                fifteenUDID,
                                SimulatorDestinationInvalidationKind::deletionUnconfirmed)
                        .has_value());
        QVERIFY(!fixture.isEligible(saved.id));
        for (SimulatorDevice &device : fixture.service.catalog.devices) {
            if (device.udid == fifteenUDID)
                device.isAvailable = listedAvailable;
        }

        QVERIFY(fixture.load());
        QCOMPARE(fixture.isEligible(saved.id), listedAvailable);
        QCOMPARE(fixture.invalidation(fifteenUDID).has_value(), !listedAvailable);
        QCOMPARE(fixture.coordinator.unavailable.contains(fifteenUDID), !listedAvailable);
    }

    // The model is never loaded, so only these three coordinator events move the revision.
    // Reserve, release and the explicit emit each add one, giving both a revision of 3 and three
    // signals.
    void lifecycleChangesRaiseTheRevision()
    {
        ManagerFixture fixture;
        QSignalSpy revisions(fixture.model.get(),
                             &SimulatorManagerModel::simulatorLifecycleRevisionChanged);
        QVERIFY(fixture.coordinator.reserveSimulatorDestinationForDeletion(proUDID));
        fixture.coordinator.releaseSimulatorDestinationReservation(proUDID);
        Q_EMIT fixture.coordinator.simulatorDestinationLifecycleChanged();
        QCOMPARE(fixture.model->simulatorLifecycleRevision(), 3);
        QCOMPARE(revisions.size(), 3);
    }

    // The suggestion is "<source> Copy" when that is free. Otherwise it is "<source> Copy N" with
    // the lowest free N from 2, compared case-insensitively. Example: "Pad Copy" and "Pad Copy 3"
    // are taken, so N=2 gives "Pad Copy 2". The source is not trimmed, so " Odd " gains a second
    // space.
    void suggestedDuplicateName_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no copy yet") << "iPhone 16" << QStringList{} << "iPhone 16 Copy";
        QTest::newRow("a copy in another case")
                << "iPhone 16" << QStringList{"iphone 16 copy"} << "iPhone 16 Copy 2";
        QTest::newRow("copies up to 2 taken in any case")
                << "iPhone 16" << QStringList{"IPHONE 16 COPY", "iPhone 16 Copy 2"}
                << "iPhone 16 Copy 3";
        QTest::newRow("a gap is filled")
                << "Pad" << QStringList{"Pad Copy", "Pad Copy 3"} << "Pad Copy 2";
        QTest::newRow("the name is not trimmed") << " Odd " << QStringList{} << " Odd  Copy";
    }

    void suggestedDuplicateName()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, others);
        QFETCH(QString, expected);
        ManagerFixture fixture;
        // The other devices get their index as UDID so each has a distinct identifier. Only their
        // names matter.
        SimulatorDevice original = madeSimulator(QStringLiteral("SOURCE"), source);
        fixture.service.catalog.devices = {original};
        for (qsizetype index = 0; index < others.size(); ++index)
            fixture.service.catalog.devices << madeSimulator(QString::number(index), others[index]);
        QVERIFY(fixture.load());
        QCOMPARE(fixture.model->suggestedDuplicateName(original), expected);
    }

    // Rows cover a supported selected type, a watch-only runtime, an unsupported selected type, no
    // selection, and an unknown runtime that yields no type.
    void suggestedDeviceType_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the selected simulator's type when supported")
                << proUDID << ios184 << iPhone16Pro;
        QTest::newRow("only watch types: the first of them") << fifteenUDID << watch110 << watch46;
        QTest::newRow("selected type unsupported: first iPhone") << proUDID << ios175 << iPhone15;
        QTest::newRow("nothing selected: first iPhone, not the iPad before it")
                << "" << ios184 << iPhone15;
        QTest::newRow("unknown runtime: none") << proUDID << "com.example.none"
                                               << "";
    }

    void suggestedDeviceType()
    {
        QFETCH(QString, selected);
        QFETCH(QString, runtime);
        QFETCH(QString, expected);
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        fixture.model->setSelectedDeviceID(selected.isEmpty() ? std::nullopt
                                                              : std::optional(selected));
        const std::optional<SimulatorDeviceType> type = fixture.model->suggestedDeviceType(runtime);
        // No suggestion compares as an empty identifier, which is what the "unknown runtime" row
        // expects.
        QCOMPARE(type ? type->identifier : QString(), expected);
    }

    // The second paragraph names the simulator configurations on the device, singular or plural.
    // Names are sorted case-insensitively with numbers compared by value: "app 9", "App 10", "App
    // UI".
    void deletionMessage_data()
    {
        QTest::addColumn<QStringList>("simulatorConfigurations");
        QTest::addColumn<QString>("second");
        QTest::newRow("unused") << QStringList{} << "";
        QTest::newRow("one configuration")
                << QStringList{"App"}
                << "The following Quillstem configuration will keep this destination as "
                   "unavailable until you choose a replacement: App.";
        QTest::newRow("two, in the standard order")
                << QStringList{"App UI", "App 10", "app 9"}
                << "The following Quillstem configurations will keep this destination as "
                   "unavailable until you choose a replacement: app 9, App 10, App UI.";
    }

    // The extra saves share proUDID but use the "iOS" and "macOS" platforms, or point at
    // fifteenUDID. None of them may appear in the message or in affectedConfigurations. The
    // expected message is the fixed first paragraph, plus a blank line and the second paragraph
    // only when one exists.
    void deletionMessage()
    {
        QFETCH(QStringList, simulatorConfigurations);
        QFETCH(QString, second);
        ManagerFixture fixture;
        for (const QString &name : simulatorConfigurations)
            fixture.save(name, proUDID);
        // Same identifier text, but not simulators; and another simulator.
        fixture.save(QStringLiteral("Device"), proUDID, QStringLiteral("iOS"));
        fixture.save(QStringLiteral("Mac"), proUDID, QStringLiteral("macOS"));
        fixture.save(QStringLiteral("Other"), fifteenUDID);
        QVERIFY(fixture.load());

        const QString first = QStringLiteral(
                "This permanently removes the simulator, its installed apps, settings, and local "
                "data from CoreSimulator. Other Xcode projects and developer tools may also "
                "reference it.");
        QCOMPARE(fixture.model->deletionMessage(fixture.device(proUDID)),
                 second.isEmpty() ? first : first + QStringLiteral("\n\n") + second);
        QCOMPARE(fixture.model->affectedConfigurations(fixture.device(proUDID)).size(),
                 simulatorConfigurations.size());
    }
};

// Registers the class with the suite's runner. The moc include is required because Q_OBJECT is
// declared in this .cpp file.
QS_REGISTER_TEST(SimulatorManagerListingTest);
#include "tst_SimulatorManagerListing.moc"
