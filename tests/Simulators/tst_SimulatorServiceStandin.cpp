/*
 * Runs SimulatorService against a StandinRoot, whose xcrun answers are set per subcommand through
 * setAnswer and whose simulator set is read through state(). Child processes really start, and
 * their effects are inspected. Each test gets a fresh root in init, and ProcessGuard checks in
 * cleanup that no child outlived the test. The tests cover listing a new root and a recorded
 * listing, and listing failures mapped to catalog error kinds. They also cover end-to-end create,
 * clone and delete, outcomes left unknown when simctl acted but reported nothing, cancellation
 * before launch, and reconciliation after an unconfirmed delete.
 */
#include "CatalogJson.h"
#include "Services/ConfigurationStore.h"
#include "Services/SimulatorService.h"
#include "support/CoroutineTest.h"
#include "support/FakeLifecycleCoordinator.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <memory>
#include <stop_token>

namespace {

// A device type, a runtime, and iPhone16Pro, the udid of a simulator already in a new root's set.
const QString iPhone16 = QStringLiteral("com.apple.CoreSimulator.SimDeviceType.iPhone-16");
const QString ios184Runtime = QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-18-4");
const QString iPhone16Pro = QStringLiteral("5A3C1E2B-7D4F-4E8A-9B61-0C2D3E4F5A61");

} // namespace

// The service against the stand-in's simulator set: real xcrun children, real state files.
class SimulatorServiceStandinTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinRoot> m_root;
    // Created in init from the root's systemPaths, so every call runs the root's xcrun.
    std::unique_ptr<SimulatorService> m_service;
    ProcessGuard m_guard;

    // Built from the root, so DEVELOPER_DIR names a directory inside the temporary root.
    XcodeInstallation xcode() const
    {
        return XcodeInstallation{
                m_root->xcodeAppPath(), m_root->developerDirectory(), u"16.4"_qs, u"16F6"_qs, true};
    }

    // Reads names straight from the root's state, bypassing the service, so counts do not depend
    // on listing working.
    QStringList simulatorNames() const
    {
        QStringList names;
        for (const QJsonValue &simulator : m_root->state().value(u"simulators"_qs).toArray())
            names << simulator.toObject().value(u"name"_qs).toString();
        return names;
    }

    // Runs a full listing synchronously. A task without a result, a failed catalog and an unlisted
    // udid all give nullopt.
    std::optional<SimulatorDevice> listed(const QString &udid)
    {
        auto catalog = QuillstemTest::runTask(m_service->simulatorCatalog(xcode()));
        if (!catalog || !*catalog)
            return std::nullopt;
        for (const SimulatorDevice &device : (*catalog)->devices) {
            if (device.udid == udid)
                return device;
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<StandinRoot>();
        // A root that could not be set up stops the test with its own error text.
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
        m_service = std::make_unique<SimulatorService>(m_root->systemPaths());
        // Arming before each test and verifying in cleanup make a child process left running by
        // one test fail that test.
        m_guard.arm();
    }

    void cleanup()
    {
        const QString leak = m_guard.verify();
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    void listsTheSimulatorSetOfANewRoot()
    {
        QS_AWAIT(catalog, m_service->simulatorCatalog(xcode()));
        QVERIFY_EXPECTED(catalog);
        QStringList devices;
        for (const SimulatorDevice &device : catalog->devices)
            devices << device.runtimeName + u" / "_qs + device.name + u" / "_qs
                            + device.deviceTypeName.value_or(u"?"_qs);
        // value_or("?") makes a missing type name show up in the comparison instead of being
        // skipped.
        QCOMPARE(devices,
                 (QStringList{u"iOS 18.4 / iPad Pro 13-inch (M4) / iPad Pro 13-inch (M4)"_qs,
                              u"iOS 18.4 / iPhone 16 / iPhone 16"_qs,
                              u"iOS 18.4 / iPhone 16 Pro / iPhone 16 Pro"_qs}));
        QCOMPARE(catalog->runtimes.size(), 1);
        // The root's runtime names no device types: every iPhone and iPad type fits it.
        QCOMPARE(catalog->deviceTypesSupportedByRuntime(ios184Runtime).size(), 4);
        // Looked up by the platform name "iOS Simulator"; the root has only the one runtime to
        // return.
        QCOMPARE(catalog->defaultRuntime(u"iOS Simulator"_qs)->identifier, ios184Runtime);
    }

    void recordedListingIsReadLikeTheFile()
    {
        // The root's xcrun is told to print this recorded file as its listing output.
        const QString recording = QFINDTESTDATA("../data/simctl-list-xcode16.json");
        QVERIFY(m_root->setAnswer(u"simctl list -j"_qs, {{u"standardOutputFile"_qs, recording}}));
        QS_AWAIT(catalog, m_service->simulatorCatalog(xcode()));
        QVERIFY_EXPECTED(catalog);
        // The service's listing must equal decoding the same file directly, so running the command
        // changes nothing in the result.
        QCOMPARE(*catalog, *SimulatorService::makeCatalog(CatalogJson::recorded(recording)));
        QCOMPARE(catalog->runtimes.size(), 5);
    }

    void listingFailures_data()
    {
        QTest::addColumn<QJsonObject>("knobs");
        QTest::addColumn<SimulatorCatalogError::Kind>("kind");
        QTest::addColumn<QString>("description");
        using Kind = SimulatorCatalogError::Kind;
        // A non-zero status wins over valid JSON, giving kind command; the description joins
        // standard output and trimmed standard error on separate lines.
        QTest::newRow("failing status with valid JSON")
                << QJsonObject{{u"standardOutput"_qs, u"{}"_qs},
                               {u"standardError"_qs, u"CoreSimulator is out of date\n"_qs},
                               {u"exitStatus"_qs, 1}}
                << Kind::command << u"{}\nCoreSimulator is out of date"_qs;
        // With nothing printed, the description falls back to the exit status.
        QTest::newRow("failing status, nothing printed")
                << QJsonObject{{u"exitStatus"_qs, 3}} << Kind::command
                << u"xcrun exited with status 3."_qs;
        // Output that is not JSON is undecodableOutput; the empty description tells
        // listingFailures not to compare it.
        QTest::newRow("garbage") << QJsonObject{{u"standardOutput"_qs, u"Segmentation fault"_qs}}
                                 << Kind::undecodableOutput << QString();
        // The decoder's key path reaches the user-facing description.
        QTest::newRow("a number where a text belongs")
                << QJsonObject{{u"standardOutput"_qs,
                                u"{\"devices\": {\"r\": [{\"udid\": 7, \"name\": \"A\", \"state\": \"Shutdown\"}]}}"_qs}}
                << Kind::undecodableOutput
                << u"The value of \"devices.r[0].udid\" is not a text."_qs;
    }

    void listingFailures()
    {
        QFETCH(QJsonObject, knobs);
        QFETCH(SimulatorCatalogError::Kind, kind);
        QFETCH(QString, description);
        QVERIFY(m_root->setAnswer(u"simctl list -j"_qs, knobs));
        QS_AWAIT(catalog, m_service->simulatorCatalog(xcode()));
        QVERIFY(!catalog);
        QCOMPARE(catalog.error().kind, kind);
        // None of these failures counts as a cancellation.
        QVERIFY(!catalog.error().isCancellation());
        if (!description.isEmpty())
            QCOMPARE(catalog.error().description(), description);
    }

    void missingXcrunCannotLaunch()
    {
        QTemporaryDir emptyRoot;
        // An empty temporary root has no xcrun, so every operation fails to launch.
        SimulatorService service{SystemPaths(emptyRoot.path())};
        QS_AWAIT(catalog, service.simulatorCatalog(xcode()));
        QVERIFY(!catalog);
        QVERIFY(catalog.error().commandError);
        QCOMPARE(catalog.error().commandError->kind, CommandRunnerError::Kind::unableToLaunch);
        QVERIFY2(catalog.error().description().startsWith(u"Unable to launch xcrun: "_qs),
                 qPrintable(catalog.error().description()));

        QS_AWAIT(created, service.createSimulator(u"A"_qs, iPhone16, ios184Runtime, xcode()));
        QVERIFY(!created);
        // Create reports notStarted, since simctl never ran, while delete returns the runner's own
        // unableToLaunch kind.
        QCOMPARE(created.error().kind, SimulatorMutationExecutionError::Kind::notStarted);
        QS_AWAIT(deleted, service.deleteSimulator(iPhone16Pro, xcode()));
        QVERIFY(!deleted);
        QCOMPARE(deleted.error().kind, CommandRunnerError::Kind::unableToLaunch);
    }

    void createCloneAndDelete()
    {
        QS_AWAIT(created,
                 m_service->createSimulator(u"Ada's iPhone"_qs, iPhone16, ios184Runtime, xcode()));
        QVERIFY_EXPECTED(created);
        // The new simulator is found in a fresh listing by the returned udid, with the name given
        // and the requested type and runtime.
        const std::optional<SimulatorDevice> made = listed(*created);
        QVERIFY(made);
        QCOMPARE(made->name, u"Ada's iPhone"_qs);
        QCOMPARE(made->deviceTypeName, std::optional(u"iPhone 16"_qs));
        QCOMPARE(made->runtimeIdentifier, ios184Runtime);

        QS_AWAIT(cloned, m_service->cloneSimulator(*created, u"Ada's copy"_qs, xcode()));
        QVERIFY_EXPECTED(cloned);
        // A clone gets a new udid and keeps the source's device type.
        QVERIFY(*cloned != *created);
        QCOMPARE(listed(*cloned)->deviceTypeIdentifier, std::optional(iPhone16));

        QS_AWAIT(deleted, m_service->deleteSimulator(*created, xcode()));
        QVERIFY_EXPECTED(deleted);
        // Deleting the source leaves its clone in place.
        QVERIFY(!listed(*created));
        QVERIFY(listed(*cloned));
    }

    void refusedRequestsMayStillHaveDoneSomething()
    {
        QS_AWAIT(created,
                 m_service->createSimulator(u"A"_qs, u"no.such.type"_qs, ios184Runtime, xcode()));
        QVERIFY(!created);
        // A refused create or clone is outcomeUnknown, because the service cannot tell whether
        // anything was made.
        QCOMPARE(created.error().kind, SimulatorMutationExecutionError::Kind::outcomeUnknown);
        QVERIFY2(created.error().description().endsWith(u"Invalid device type: no.such.type"_qs),
                 qPrintable(created.error().description()));

        QS_AWAIT(cloned, m_service->cloneSimulator(u"NO-SUCH-UDID"_qs, u"Copy"_qs, xcode()));
        QVERIFY(!cloned);
        QCOMPARE(cloned.error().kind, SimulatorMutationExecutionError::Kind::outcomeUnknown);

        QS_AWAIT(deleted, m_service->deleteSimulator(u"NO-SUCH-UDID"_qs, xcode()));
        QVERIFY(!deleted);
        // A refused delete keeps the runner's nonZeroExit kind, and the set still holds its three
        // simulators.
        QCOMPARE(deleted.error().kind, CommandRunnerError::Kind::nonZeroExit);
        QVERIFY(deleted.error().description().endsWith(u"Invalid device: NO-SUCH-UDID"_qs));
        QCOMPARE(simulatorNames().size(), 3);
    }

    // simctl made the simulator but printed nothing: the caller learns that the outcome is
    // unknown, and the next listing shows what happened.
    void uncertainCreation_data()
    {
        QTest::addColumn<bool>("cloning");
        QTest::newRow("create") << false;
        QTest::newRow("clone") << true;
    }

    void uncertainCreation()
    {
        QFETCH(bool, cloning);
        const QString query = cloning ? u"simctl clone"_qs : u"simctl create"_qs;
        // omitIdentifier makes the root's simctl do the work but print no identifier.
        QVERIFY(m_root->setAnswer(query, {{u"omitIdentifier"_qs, true}}));
        QS_AWAIT(result,
                 cloning ? m_service->cloneSimulator(iPhone16Pro, u"Made anyway"_qs, xcode())
                         : m_service->createSimulator(
                                 u"Made anyway"_qs, iPhone16, ios184Runtime, xcode()));
        QVERIFY(!result);
        QCOMPARE(result.error().kind, SimulatorMutationExecutionError::Kind::outcomeUnknown);
        QCOMPARE(
                result.error().description(),
                u"simctl finished the %1 operation, but did not report the new simulator identifier."_qs
                        .arg(cloning ? u"clone"_qs : u"create"_qs));
        // The simulator exists despite the error, which is why the kind is outcomeUnknown and not
        // notStarted.
        QVERIFY(simulatorNames().contains(u"Made anyway"_qs));
    }

    void garbageIdentifierIsTakenAsPrinted()
    {
        // The last non-blank line is trimmed and returned even though it is no udid.
        QVERIFY(m_root->setAnswer(u"simctl create"_qs,
                                  {{u"standardOutput"_qs, u"Creating...\n\n  NOT-A-UDID  \n"_qs}}));
        QS_AWAIT(created, m_service->createSimulator(u"A"_qs, iPhone16, ios184Runtime, xcode()));
        QVERIFY_EXPECTED(created);
        QCOMPARE(*created, u"NOT-A-UDID"_qs);
    }

    void cancelledBeforeTheStartChangesNothing()
    {
        std::stop_source stop;
        // Stop is requested before any call, so each operation sees an already cancelled token.
        stop.request_stop();
        QS_AWAIT(created,
                 m_service->createSimulator(
                         u"Never"_qs, iPhone16, ios184Runtime, xcode(), stop.get_token()));
        QVERIFY(!created);
        // Only create classifies its cancellation as notStarted; delete and listing are checked
        // just for isCancellation, and the set keeps its three simulators.
        QCOMPARE(created.error().kind, SimulatorMutationExecutionError::Kind::notStarted);
        QVERIFY(created.error().isCancellation());
        QS_AWAIT(deleted, m_service->deleteSimulator(iPhone16Pro, xcode(), stop.get_token()));
        QVERIFY(!deleted);
        QVERIFY(deleted.error().isCancellation());
        QS_AWAIT(catalog, m_service->simulatorCatalog(xcode(), stop.get_token()));
        QVERIFY(!catalog);
        QVERIFY(catalog.error().isCancellation());
        QCOMPARE(simulatorNames().size(), 3);
    }

    // After a delete whose outcome was unknown, the next listing finds the simulator still there
    // and gives its configurations back.
    void listingThenReconcilingRestoresAnUnconfirmedDeletion()
    {
        // A store and coordinator local to this test, with the store writing into its own
        // temporary folder.
        QTemporaryDir folder;
        ConfigurationStore store{AppPaths(folder.path())};
        FakeLifecycleCoordinator coordinator;
        // The steps follow a delete that exited with a failing status: reserve, delete, record
        // deletionUnconfirmed, then complete the reservation.
        QVERIFY(coordinator.reserveSimulatorDestinationForDeletion(iPhone16Pro));
        // Only the exit status is set to 1, and the simulator stays in the set, as the
        // reconciliation below relies on.
        QVERIFY(m_root->setAnswer(u"simctl delete"_qs, {{u"exitStatus"_qs, 1}}));
        QS_AWAIT(deleted, m_service->deleteSimulator(iPhone16Pro, xcode()));
        QVERIFY(!deleted);
        QVERIFY_EXPECTED(store.invalidateSimulatorDestination(
                iPhone16Pro, SimulatorDestinationInvalidationKind::deletionUnconfirmed));
        coordinator.completeSimulatorDestinationDeletion(iPhone16Pro);

        QS_AWAIT(catalog, m_service->simulatorCatalog(xcode()));
        QVERIFY_EXPECTED(catalog);
        // The listing still shows the simulator as available, so reconciling clears the mark and
        // restores it in the coordinator.
        QVERIFY_EXPECTED(SimulatorService::reconcileSimulatorDestinations(
                catalog->devices, store, coordinator));
        QVERIFY(store.snapshot().simulatorDestinationInvalidations.isEmpty());
        QVERIFY(coordinator.unavailable.isEmpty());
        QVERIFY(coordinator.calls.contains(u"restore "_qs + iPhone16Pro));
    }
};

QS_REGISTER_TEST(SimulatorServiceStandinTest);
#include "tst_SimulatorServiceStandin.moc"
