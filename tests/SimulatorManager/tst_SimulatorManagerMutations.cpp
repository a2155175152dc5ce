/*
 * Qt Test cases for creating and duplicating simulators through SimulatorManagerModel. They cover
 * the order of the input and state checks that refuse a request before any tool runs, and the
 * successful paths that relist and select the new device. They also cover failures before the tool
 * starts, and uncertain outcomes that a follow-up listing resolves by finding exactly one new
 * matching device. An unresolved outcome leaves a review pending, and that blocks further creates
 * and duplicates until a refresh. The fake service records each mutation as a string, can hold
 * mutations and listings, replays scripted listing results, and injects errors and devices left
 * behind by a mutation.
 */
#include "ManagerFixture.h"
#include "support/TestMain.h"

using namespace SampleSimulators;

namespace {

// `ours` is the device this test's own mutation leaves or is handed, `theirs` is one made by
// someone else, and `second` is an extra new device used to make a match ambiguous.
const QString ours = QStringLiteral("AAAA0000-0000-4000-8000-00000000000A");
const QString theirs = QStringLiteral("BBBB0000-0000-4000-8000-00000000000B");
const QString second = QStringLiteral("CCCC0000-0000-4000-8000-00000000000C");

// An outcome-unknown error: the tool may have acted, but no device identifier came back, so only a
// listing can tell what happened.
SimulatorMutationExecutionError lostAnswer()
{
    return SimulatorMutationExecutionError::outcomeUnknown(
            SimulatorServiceError::missingDeviceIdentifier(QStringLiteral("create operation")));
}

// Expected error messages embed this description rather than repeating its text.
QString lostAnswerText()
{
    return lostAnswer().description();
}

// An uncertain create that no listing confirms: creates and duplicates wait for a refresh.
void leaveReviewPending(ManagerFixture &fixture)
{
    fixture.service.mutationError = lostAnswer();
    QCOMPARE(fixture.create(QStringLiteral("Lost")), false);
    QVERIFY(fixture.model->requiresMutationReview());
    // Only the injected error is cleared. The review stays pending for the caller.
    fixture.service.mutationError.reset();
}

} // namespace

class SimulatorManagerMutationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Together the rows fix the order of the checks. A blank name comes first, then control
    // characters and length, then runtime and type compatibility, then a pending review, and last
    // a busy model. The busy check refuses silently.
    void createChecksInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("reviewPending");
        QTest::addColumn<bool>("loading");
        // Empty: refused without a word.
        QTest::addColumn<QString>("error");

        const QString name = QStringLiteral("Enter a name for the simulator.");
        const QString choose
                = QStringLiteral("Choose an available runtime and compatible device type.");
        const QString review = QStringLiteral("Refresh and review the simulator list before "
                                              "trying another create or duplicate.");
        QTest::newRow("blank name first, even with a review pending")
                << " \n\t" << ios184 << iPhone16 << true << false << name;
        QTest::newRow("blank name first, even while loading")
                << "" << ios184 << iPhone16 << false << true << name;
        QTest::newRow("unavailable runtime") << "X" << ios160 << iPhone15 << true << true << choose;
        QTest::newRow("unknown runtime") << "X"
                                         << "com.example" << iPhone16 << false << false << choose;
        QTest::newRow("type the runtime does not support")
                << "X" << ios175 << iPhone16 << true << false << choose;
        // Both a review and a load are in progress. The review message wins, so the review is
        // checked before busy.
        QTest::newRow("review before busy") << "X" << ios184 << iPhone16 << true << true << review;
        QTest::newRow("valid while loading: silent")
                << "X" << ios184 << iPhone16 << false << true << "";
        const QString lineBreak = QStringLiteral(
                "A simulator name cannot contain line breaks or other control characters.");
        QTest::newRow("line break inside the name, before the runtime")
                << "My\nPhone" << ios160 << iPhone16 << true << false << lineBreak;
        // A NUL inside the name counts as a control character, just as a line break does.
        QTest::newRow("NUL inside the name") << QStringLiteral("My") + QChar(0) + "Phone" << ios184
                                             << iPhone16 << false << false << lineBreak;
        // One character over the 256-character limit.
        QTest::newRow("name longer than 256 characters")
                << QString(257, u'x') << ios184 << iPhone16 << false << false
                << "A simulator name cannot be longer than 256 characters.";
    }

    // Earlier messages are planted so each row can show whether the refusal replaced them. An
    // error row sets the error and clears the status. A silent row keeps the status. In no row may
    // a mutation be recorded or the model be left working.
    void createChecksInOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, runtime);
        QFETCH(QString, type);
        QFETCH(bool, reviewPending);
        QFETCH(bool, loading);
        QFETCH(QString, error);

        ManagerFixture fixture;
        QVERIFY(fixture.load());
        if (reviewPending)
            leaveReviewPending(fixture);
        // Drops the mutation recorded by leaveReviewPending so the emptiness check below sees only
        // this row's attempt.
        fixture.service.mutations.clear();
        fixture.model->setErrorMessage(QStringLiteral("Earlier error."));
        fixture.model->setStatusMessage(QStringLiteral("Earlier status."));
        // A refresh started while listings are held stays in its loading state until release,
        // which produces the busy case.
        fixture.service.holdsListings = true;
        std::optional<QCoro::Task<>> refreshing;
        if (loading)
            refreshing.emplace(fixture.model->refresh(std::nullopt, false));

        QCOMPARE(fixture.create(name, runtime, type), false);
        QVERIFY(fixture.service.mutations.isEmpty());
        QVERIFY(!fixture.model->isWorking());
        if (error.isEmpty()) {
            QCOMPARE(fixture.model->statusMessage(), QStringLiteral("Earlier status."));
        } else {
            QCOMPARE(fixture.model->errorMessage(), error);
            QCOMPARE(fixture.model->statusMessage(), std::nullopt);
        }
        // The held refresh must be released and run to completion before the fixture goes away.
        fixture.service.release();
        if (refreshing)
            QVERIFY(QuillstemTest::runTask(std::move(*refreshing)));
    }

    // For duplicates, name checks come before the existence of the source, and a missing source
    // comes before the pending review. Every row has a review pending.
    void duplicateChecksInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("reviewPending");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank name before a missing source")
                << "  " << QStringLiteral("GONE") << true << "Enter a name for the simulator.";
        QTest::newRow("line break inside the name, before a missing source")
                << "Copy\nof" << QStringLiteral("GONE") << true
                << "A simulator name cannot contain line breaks or other control characters.";
        QTest::newRow("source no longer listed")
                << "Copy" << QStringLiteral("GONE") << true
                << "The selected simulator is no longer available. Refresh the list and try "
                   "again.";
        QTest::newRow("review pending")
                << "Copy" << proUDID << true
                << "Refresh and review the simulator list before trying another create or "
                   "duplicate.";
    }

    void duplicateChecksInOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, source);
        QFETCH(bool, reviewPending);
        QFETCH(QString, error);
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        if (reviewPending)
            leaveReviewPending(fixture);
        fixture.service.mutations.clear();
        // A copy of a real device whose UDID is swapped. "GONE" is absent from the listing, while
        // the other fields stay valid.
        SimulatorDevice device = fixture.device(proUDID);
        device.udid = source;
        QS_AWAIT(duplicated, fixture.model->duplicateSimulator(device, name));
        QCOMPARE(duplicated, false);
        QCOMPARE(fixture.model->errorMessage(), error);
        QVERIFY(fixture.service.mutations.isEmpty());
    }

    // The name is trimmed before use: "  Team Phone \n" becomes "Team Phone" in the recorded
    // command and the status. The new device is selected, and exactly one change is counted.
    void createMakesAndSelectsTheSimulator()
    {
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        fixture.service.nextIdentifier = ours;
        const int listings = fixture.service.listingCount;
        QCOMPARE(fixture.create(QStringLiteral("  Team Phone \n"), ios175, iPhone15), true);
        QCOMPARE(fixture.service.mutations,
                 QStringList{QStringLiteral("create Team Phone %1 %2").arg(iPhone15, ios175)});
        QCOMPARE(fixture.service.mutationInstallations, QList<XcodeInstallation>{xcode()});
        // A fresh listing before simctl runs, and the one that shows the result.
        QCOMPARE(fixture.service.listingCount, listings + 2);
        QCOMPARE(fixture.model->selectedDeviceID(), ours);
        QCOMPARE(fixture.model->statusMessage(), QStringLiteral("Created Team Phone."));
        QCOMPARE(fixture.model->errorMessage(), std::nullopt);
        QCOMPARE(fixture.setChanges, 1);
        QVERIFY(!fixture.model->isWorking());
    }

    // A duplicate records a clone of the source UDID with the trimmed name. The status names the
    // source by its listed name.
    void duplicateCopiesTheSource()
    {
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        fixture.service.nextIdentifier = ours;
        QS_AWAIT(duplicated,
                 fixture.model->duplicateSimulator(fixture.device(proUDID),
                                                   QStringLiteral(" Pro Copy ")));
        QVERIFY(duplicated);
        QCOMPARE(fixture.service.mutations,
                 QStringList{QStringLiteral("clone %1 Pro Copy").arg(proUDID)});
        QCOMPARE(fixture.model->statusMessage(),
                 QStringLiteral("Duplicated iPhone 16 Pro as Pro Copy."));
        QCOMPARE(fixture.model->selectedDeviceID(), ours);
        QCOMPARE(fixture.setChanges, 1);
    }

    // The first scripted listing feeds the pre-mutation check and the second, failing one is the
    // relisting. The create still counts as done, so the result is true with a success status, and
    // the error only explains the stale list.
    void madeButNotRelisted()
    {
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        fixture.service.scriptedListings
                = {fixture.service.catalog, std::unexpected(listingFailure())};
        QCOMPARE(fixture.create(QStringLiteral("Team Phone")), true);
        QCOMPARE(fixture.model->statusMessage(), QStringLiteral("Created Team Phone."));
        QCOMPARE(fixture.model->errorMessage(),
                 QStringLiteral("The simulator changed successfully, but Quillstem could not "
                                "refresh the list: CoreSimulator is down."));
        QCOMPARE(fixture.setChanges, 1);
    }

    void failuresBeforeTheTool_data()
    {
        QTest::addColumn<bool>("preListingFails");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("error");
        QTest::newRow("simctl did not start")
                << false << false << "Unable to launch xcrun: No such file or directory";
        QTest::newRow("cancelled before simctl started") << false << true << "";
        QTest::newRow("the fresh listing fails") << true << false << "CoreSimulator is down.";
    }

    // A notStarted error means the tool never acted, so no review is raised and no change is
    // counted. A launch failure is reported, while a cancellation ends silently. When the fresh
    // listing fails, the mutation is never attempted, so zero are recorded instead of one.
    void failuresBeforeTheTool()
    {
        QFETCH(bool, preListingFails);
        QFETCH(bool, cancelled);
        QFETCH(QString, error);
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        // Gives the command an executable path so the launch error can name the tool, as the first
        // row's expected text shows.
        Command command;
        command.executableURL = QUrl::fromLocalFile(QStringLiteral("/usr/bin/xcrun"));
        if (preListingFails)
            fixture.service.scriptedListings = {std::unexpected(listingFailure())};
        else
            fixture.service.mutationError = SimulatorMutationExecutionError::notStarted(
                    cancelled ? CommandRunnerError::cancelled(command)
                              : CommandRunnerError::unableToLaunch(
                                      command, QStringLiteral("No such file or directory")));
        QCOMPARE(fixture.create(QStringLiteral("Team Phone")), false);
        QCOMPARE(fixture.model->errorMessage(),
                 error.isEmpty() ? std::nullopt : std::optional(error));
        QCOMPARE(fixture.service.mutations.size(), preListingFails ? 0 : 1);
        QVERIFY(!fixture.model->requiresMutationReview());
        QCOMPARE(fixture.setChanges, 0);
        QVERIFY(!fixture.model->isWorking());
    }

    // A match is a device new since the pre-mutation listing, with the requested name compared
    // case-insensitively, the same runtime, and the same device type or none reported. Zero
    // matches and two or more matches each leave the outcome unconfirmed.
    void uncertainCreate_data()
    {
        QTest::addColumn<QList<SimulatorDevice>>("left");
        // Empty: the creation was not confirmed.
        QTest::addColumn<QString>("confirmed");
        QTest::addColumn<QString>("finding");

        QTest::newRow("one new, its name in another case")
                << QList<SimulatorDevice>{madeSimulator(ours, QStringLiteral("team PHONE"))} << ours
                << "";
        QTest::newRow("one new that reports no device type")
                << QList<SimulatorDevice>{madeSimulator(
                           ours, QStringLiteral("Team Phone"), ios184, std::nullopt)}
                << ours << "";
        QTest::newRow("two new with the name")
                << QList<SimulatorDevice>{madeSimulator(ours, QStringLiteral("Team Phone")),
                                          madeSimulator(second, QStringLiteral("Team Phone"))}
                << ""
                << "found more than one new matching simulator";
        QTest::newRow("nothing new") << QList<SimulatorDevice>{} << ""
                                     << "did not find one new matching simulator";
        QTest::newRow("new on another runtime")
                << QList<SimulatorDevice>{madeSimulator(ours, QStringLiteral("Team Phone"), ios175)}
                << ""
                << "did not find one new matching simulator";
        QTest::newRow("new of another device type") << QList<SimulatorDevice>{madeSimulator(
                ours, QStringLiteral("Team Phone"), ios184, iPhone15)}
                                                    << ""
                                                    << "did not find one new matching simulator";
    }

    // Whether the outcome is confirmed or not, the follow-up listing is applied, so the catalog
    // grows by the devices left behind and one change is counted. A confirmation selects the match
    // and clears any review. Otherwise the error combines the tool's description with the finding,
    // and the review blocks the next create.
    void uncertainCreate()
    {
        QFETCH(QList<SimulatorDevice>, left);
        QFETCH(QString, confirmed);
        QFETCH(QString, finding);
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        fixture.service.mutationError = lostAnswer();
        fixture.service.devicesLeftByMutation = left;

        // The request is trimmed to "Team Phone", so "team PHONE" in the first row still matches
        // case-insensitively.
        QCOMPARE(fixture.create(QStringLiteral(" Team Phone ")), !confirmed.isEmpty());
        QCOMPARE(fixture.model->catalog().devices.size(), 4 + left.size());
        QCOMPARE(fixture.setChanges, 1);
        QVERIFY(!fixture.model->isWorking());
        if (!confirmed.isEmpty()) {
            QCOMPARE(fixture.model->selectedDeviceID(), confirmed);
            QCOMPARE(fixture.model->statusMessage(),
                     QStringLiteral("Created Team Phone. Quillstem confirmed ") + left.first().name
                             + QStringLiteral(" after an uncertain response."));
            QCOMPARE(fixture.model->errorMessage(), std::nullopt);
            QVERIFY(!fixture.model->requiresMutationReview());
            return;
        }
        QCOMPARE(fixture.model->statusMessage(), std::nullopt);
        QCOMPARE(fixture.model->errorMessage(),
                 QStringLiteral("Quillstem could not confirm whether the simulator creation "
                                "completed after ")
                         + lostAnswerText() + QStringLiteral(" It refreshed the list but ")
                         + finding
                         + QStringLiteral(". Cancel and review the list, then choose Refresh "
                                          "before trying again."));
        QVERIFY(fixture.model->requiresMutationReview());

        // With the injected error gone, the refusal below can only come from the pending review.
        fixture.service.mutationError.reset();
        QCOMPARE(fixture.create(QStringLiteral("Another")), false);
        QCOMPARE(fixture.model->errorMessage(),
                 QStringLiteral("Refresh and review the simulator list before trying another "
                                "create or duplicate."));
    }

    // Both copies carry the requested name and runtime, but only the first has the source's type.
    // Exactly one match is found, and it is selected.
    void uncertainDuplicateMatchesTheSource()
    {
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        fixture.service.mutationError = lostAnswer();
        // Only the copy with the source's runtime and type is ours.
        fixture.service.devicesLeftByMutation
                = {madeSimulator(ours, QStringLiteral("Pro Copy"), ios184, iPhone16Pro),
                   madeSimulator(second, QStringLiteral("Pro Copy"), ios184, iPhone16)};
        QS_AWAIT(duplicated,
                 fixture.model->duplicateSimulator(fixture.device(proUDID),
                                                   QStringLiteral("Pro Copy")));
        QVERIFY(duplicated);
        QCOMPARE(fixture.model->selectedDeviceID(), ours);
        QCOMPARE(fixture.model->statusMessage(),
                 QStringLiteral("Duplicated iPhone 16 Pro as Pro Copy. Quillstem confirmed Pro "
                                "Copy after an uncertain response."));
    }

    // The second scripted listing fails, so nothing can be confirmed. The error says so, the
    // review stays pending, and the shown catalog and change count stay unchanged.
    void uncertainCreateWithoutAListing()
    {
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        const SimulatorCatalog before = fixture.model->catalog();
        fixture.service.mutationError = lostAnswer();
        fixture.service.scriptedListings
                = {fixture.service.catalog, std::unexpected(listingFailure())};
        QCOMPARE(fixture.create(QStringLiteral("Team Phone")), false);
        QCOMPARE(fixture.model->errorMessage(),
                 QStringLiteral("Quillstem could not confirm whether the simulator creation "
                                "completed after ")
                         + lostAnswerText()
                         + QStringLiteral(" It also could not refresh the simulator list: "
                                          "CoreSimulator is down. Cancel and choose Refresh "
                                          "before trying again."));
        QCOMPARE(fixture.model->statusMessage(), std::nullopt);
        QVERIFY(fixture.model->requiresMutationReview());
        QCOMPARE(fixture.model->catalog(), before);
        QCOMPARE(fixture.setChanges, 0);
    }

    // The caller's stop is requested while the mutation is held, and the mutation then ends with
    // an uncertain cancellation. The confirming listing is run without a stop request, so it still
    // finds `ours` and the create reports success.
    void callerCancellationDoesNotReachTheConfirmation()
    {
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        fixture.service.holdsMutations = true;
        Command command;
        command.executableURL = QUrl::fromLocalFile(QStringLiteral("/usr/bin/xcrun"));
        fixture.service.mutationError = SimulatorMutationExecutionError::outcomeUnknown(
                CommandRunnerError::cancelled(command));
        fixture.service.devicesLeftByMutation = {madeSimulator(ours, QStringLiteral("Team"))};
        std::stop_source sheet;
        auto creating = fixture.model->createSimulator(
                QStringLiteral("Team"), ios184, iPhone16, sheet.get_token());
        QTRY_COMPARE(fixture.service.heldCount, 1);
        sheet.request_stop();
        fixture.service.release();
        QS_AWAIT(created, std::move(creating));
        QVERIFY(created);
        QCOMPARE(fixture.service.listingStopRequested.last(), false);
        QCOMPARE(fixture.model->selectedDeviceID(), ours);
    }

    // Someone else made a simulator with our name after the list was last shown.
    void aSimulatorMadeMeanwhileIsNotOurs_data()
    {
        QTest::addColumn<bool>("oursLeft");
        QTest::newRow("ours was made too") << true;
        QTest::newRow("ours was not made") << false;
    }

    // `theirs` is added after load, so the shown list lacks it, but the listing taken before the
    // mutation includes it. It therefore never counts as new. Only a device left by the mutation
    // itself can confirm the create.
    void aSimulatorMadeMeanwhileIsNotOurs()
    {
        QFETCH(bool, oursLeft);
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        fixture.service.catalog.devices << madeSimulator(theirs, QStringLiteral("Team Phone"));
        fixture.service.mutationError = lostAnswer();
        if (oursLeft)
            fixture.service.devicesLeftByMutation
                    = {madeSimulator(ours, QStringLiteral("Team Phone"))};
        QCOMPARE(fixture.create(QStringLiteral("Team Phone")), oursLeft);
        QCOMPARE(fixture.model->requiresMutationReview(), !oursLeft);
        if (oursLeft)
            QCOMPARE(fixture.model->selectedDeviceID(), ours);
        else
            QVERIFY(fixture.model->errorMessage()->contains(
                    QStringLiteral("did not find one new matching simulator")));
    }

    // While the first create is held, a second create and a delete are refused without a message,
    // and the delete never reaches the coordinator. A blank name is still reported, because name
    // checks come first. Only the first mutation is recorded.
    void secondMutationWhileOneRuns()
    {
        ManagerFixture fixture;
        QVERIFY(fixture.load());
        fixture.service.holdsMutations = true;
        auto first = fixture.model->createSimulator(QStringLiteral("One"), ios184, iPhone16);
        QTRY_COMPARE(fixture.service.heldCount, 1);

        QCOMPARE(fixture.create(QStringLiteral("Two")), false);
        QCOMPARE(fixture.model->errorMessage(), std::nullopt);
        QCOMPARE(fixture.remove(proUDID), false);
        QVERIFY(fixture.coordinator.calls.isEmpty());
        QCOMPARE(fixture.create(QStringLiteral(" ")), false);
        QCOMPARE(fixture.model->errorMessage(), QStringLiteral("Enter a name for the simulator."));
        QCOMPARE(fixture.service.mutations.size(), 1);

        // The held create must finish before the test ends so its coroutine does not outlive the
        // fixture.
        fixture.service.release();
        QS_AWAIT(made, std::move(first));
        QVERIFY(made);
    }
};

// Registers the class with the suite's runner. The moc include is required because Q_OBJECT is
// declared in this .cpp file.
QS_REGISTER_TEST(SimulatorManagerMutationsTest);
#include "tst_SimulatorManagerMutations.moc"
