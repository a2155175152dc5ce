/*
 * Checks RunCoordinator's admission: what start has committed by the time it returns, which starts
 * it refuses, and that a refusal changes nothing. Each test builds a CoordinatorFixture whose fake
 * build and driver can be told to hold, keeping the operation in a chosen activity while a second
 * start or an admissionRefusal query is tried. admissionRefusal is paired with start to show that
 * the query predicts the start's answer. Published states, the operation store and the log are
 * compared before and after. Every test that has an operation admitted ends it with forceStop.
 */
#include "CoordinatorFixture.h"
#include "Platform/UserDefaults.h"
#include "Services/QuillstemPreferences.h"
#include "support/TestMain.h"

#include <QSignalSpy>

using Kind = RunnerActivity::Kind;

class TestRunCoordinatorStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startCommitsBeforeReturning_data();
    void startCommitsBeforeReturning();
    void theWorkflowBeginsFromTheEventLoop();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void busyWhileAnOperationIsCurrent_data();
    void busyWhileAnOperationIsCurrent();
    void busyWhileAnotherStartIsBeingAdmitted();
    void aStartAfterAFailureIsAdmittedAndClearsIt();
    void refusalTexts();
    void failureNotificationTestFollowsThePreference();
};

void TestRunCoordinatorStart::startCommitsBeforeReturning_data()
{
    QTest::addColumn<RunnerConfiguration>("configuration");
    // origin is passed straight to start and must come back unchanged in the published context.
    QTest::addColumn<RunnerOperationOrigin>("origin");

    QTest::newRow("simulator, interactive")
            << RunConfigurations::onSimulator() << RunnerOperationOrigin::interactive;
    QTest::newRow("Mac, command line")
            << RunConfigurations::onMac() << RunnerOperationOrigin::commandLine;
    QTest::newRow("device, interactive")
            << RunConfigurations::onDevice() << RunnerOperationOrigin::interactive;
}

void TestRunCoordinatorStart::startCommitsBeforeReturning()
{
    QFETCH(RunnerConfiguration, configuration);
    QFETCH(RunnerOperationOrigin, origin);
    CoordinatorFixture f;
    QSignalSpy lifecycle(f->simulatorReservations(),
                         &SimulatorDestinationReservations::simulatorDestinationLifecycleChanged);

    // The trailing true comes back as trustConfirmationBypassed in the operation.
    const auto id
            = f->start(configuration, RunnerWorkflowKind::run, ExecutionMode::run, origin, true);
    QVERIFY_EXPECTED(id);

    // All of this is already in place when start returns: the preparing activity, a cleared
    // completion and pid, the published context, the first record and the preparing stage header
    // in the log. No build has been requested yet.
    QCOMPARE(f->activity(), RunnerActivity::preparing());
    QVERIFY(!f->lastCompletion());
    QVERIFY(!f->launchedProcessIdentifier());
    const std::optional<RunnerOperationContext> context = f->activeOperationContext();
    QVERIFY(context);
    QCOMPARE(context->operation.id, *id);
    QCOMPARE(context->operation.kind, RunnerWorkflowKind::run);
    QCOMPARE(context->operation.configurationID, configuration.id);
    QCOMPARE(context->operation.configurationName, configuration.name);
    // startedAt comes from the fixture's fixed moment, so it can be compared exactly.
    QCOMPARE(context->operation.startedAt, f.moment);
    QVERIFY(context->operation.trustConfirmationBypassed);
    QCOMPARE(context->configuration, configuration);
    QCOMPARE(context->origin, origin);
    QCOMPARE(f->activeOperation(), context->operation);

    QCOMPARE(f.operationStore.records().constFirst().operation.id, *id);
    QCOMPARE(f.operationStore.records().constFirst().state, RunnerOperationState::preparing);
    QCOMPARE(f.logStore.currentOperationID(), *id);
    QVERIFY(f.logStore.text().endsWith(QStringLiteral("=== Quillstem stage: preparing ===\n")));
    QVERIFY(!f.logStore.isComplete());
    // Admission begins, the context is published, admission ends.
    QCOMPARE(lifecycle.size(), 3);
    QVERIFY(f.build->builds.isEmpty());

    f->forceStop();
}

void TestRunCoordinatorStart::theWorkflowBeginsFromTheEventLoop()
{
    CoordinatorFixture f;
    // The held build keeps the operation in building once it gets there.
    f.build->holds = true;

    QVERIFY_EXPECTED(f.start(RunConfigurations::onSimulator()));
    // start returns in preparing without requesting a build. The build is requested only once the
    // event loop runs, which waiting for building lets happen.
    QCOMPARE(f->activity(), RunnerActivity::preparing());
    QVERIFY(f.build->builds.isEmpty());

    QVERIFY(f.waitForActivity(Kind::building));
    QCOMPARE(f.build->builds.size(), 1);
    f->forceStop();
}

void TestRunCoordinatorStart::refusalsChangeNothing_data()
{
    QTest::addColumn<RunnerConfiguration>("configuration");
    // reservation drives the reserve and delete steps below. An empty refusedName means the start
    // must be admitted.
    QTest::addColumn<QString>("reservation"); // "reserved", "deleted" or empty
    QTest::addColumn<QString>("refusedName");

    RunnerConfiguration ineligible = RunConfigurations::onSimulator();
    ineligible.destination.isEligible = false;
    ineligible.destination.name = QStringLiteral("iPhone 15");

    QTest::newRow("generic destination \"Any iOS Device\"")
            << ConfigurationFixtures::configuration(QStringLiteral("App"),
                                                    ConfigurationFixtures::placeholder())
            << QString() << QStringLiteral("Any iOS Device");
    QTest::newRow("ineligible destination")
            << ineligible << QString() << QStringLiteral("iPhone 15");
    QTest::newRow("simulator reserved for deletion")
            << RunConfigurations::onSimulator() << QStringLiteral("reserved")
            << QStringLiteral("iPhone 16");
    QTest::newRow("simulator deleted") << RunConfigurations::onSimulator()
                                       << QStringLiteral("deleted") << QStringLiteral("iPhone 16");
    // Reservations only affect simulator destinations: a Mac or device with the same reservation
    // state is still admitted.
    QTest::newRow("Mac whose identifier is reserved is admitted")
            << RunConfigurations::onMac() << QStringLiteral("reserved") << QString();
    QTest::newRow("device whose identifier is deleted is admitted")
            << RunConfigurations::onDevice() << QStringLiteral("deleted") << QString();
}

void TestRunCoordinatorStart::refusalsChangeNothing()
{
    QFETCH(RunnerConfiguration, configuration);
    QFETCH(QString, reservation);
    QFETCH(QString, refusedName);
    CoordinatorFixture f;
    const QString identifier = configuration.destination.identifier;
    // "reserved" only reserves the identifier. "deleted" reserves it and then completes the
    // deletion. Either one makes a simulator unavailable.
    if (!reservation.isEmpty()) {
        QVERIFY(f->simulatorReservations()->reserveSimulatorDestinationForDeletion(identifier));
        if (reservation == QLatin1String("deleted"))
            f->simulatorReservations()->completeSimulatorDestinationDeletion(identifier);
    }
    // The recorder is attached before the start, so anything a refused start published would show
    // up here.
    PublishedStates published(f.coordinator.get());
    const QString logBefore = f.logStore.text();
    // The question asked before a start answers as the start does.
    const std::optional<RunCoordinatorStartError> foreseen = f->admissionRefusal(configuration);
    QCOMPARE(foreseen.has_value(), !refusedName.isEmpty());

    const auto id = f.start(configuration);

    // Admitted rows end here, after force-stopping the operation they started.
    if (refusedName.isEmpty()) {
        QVERIFY_EXPECTED(id);
        f->forceStop();
        return;
    }
    QVERIFY(!id);
    QCOMPARE(id.error(), RunCoordinatorStartError::destinationUnavailable(refusedName));
    // The earlier query's answer equals the refusal itself, not just its kind.
    QCOMPARE(*foreseen, id.error());
    QVERIFY(published.events.isEmpty());
    QCOMPARE(f->activity(), RunnerActivity::idle());
    QVERIFY(f.operationStore.records().isEmpty());
    QCOMPARE(f.logStore.text(), logBefore);
}

void TestRunCoordinatorStart::busyWhileAnOperationIsCurrent_data()
{
    QTest::addColumn<Kind>("activity");
    QTest::newRow("preparing") << Kind::preparing;
    QTest::newRow("building") << Kind::building;
    QTest::newRow("launching") << Kind::launching;
    QTest::newRow("running") << Kind::running;
    QTest::newRow("stopping") << Kind::stopping;
}

void TestRunCoordinatorStart::busyWhileAnOperationIsCurrent()
{
    QFETCH(Kind, activity);
    CoordinatorFixture f;
    // Which fake holds decides where the first operation waits: the driver for launching, the
    // build for building, and the build again for stopping, where the held build is then stopped.
    // running needs no hold.
    f.driver->holds = activity == Kind::launching;
    f.build->holds = activity == Kind::building || activity == Kind::stopping;
    f.driver->phases = {ExecutionPhase::install, ExecutionPhase::launch};
    const auto first = f.start(RunConfigurations::onSimulator());
    QVERIFY_EXPECTED(first);
    if (activity == Kind::stopping) {
        QVERIFY(f.waitForActivity(Kind::building));
        f->stop();
    }
    QVERIFY(f.waitForActivity(activity));
    // Recording starts only now, so the first operation's own states are not counted.
    PublishedStates published(f.coordinator.get());
    QCOMPARE(f->admissionRefusal(RunConfigurations::onMac()), RunCoordinatorStartError::busy());

    const auto second = f.start(RunConfigurations::onMac());

    QVERIFY(!second);
    QCOMPARE(second.error(), RunCoordinatorStartError::busy());
    QVERIFY(published.events.isEmpty());
    // The active operation is still the first one.
    QCOMPARE(f->activeOperation()->id, *first);
    f->forceStop();
}

void TestRunCoordinatorStart::busyWhileAnotherStartIsBeingAdmitted()
{
    CoordinatorFixture f;
    std::optional<std::expected<QUuid, RunCoordinatorStartError>> nested;
    // The lifecycle signal fires during admission, so this lambda tries a second start inside the
    // first start's admission. The nested optional limits it to one attempt.
    QObject::connect(f->simulatorReservations(),
                     &SimulatorDestinationReservations::simulatorDestinationLifecycleChanged,
                     f.coordinator.get(),
                     [&] {
                         if (!nested)
                             nested = f.start(RunConfigurations::onMac());
                     });

    const auto id = f.start(RunConfigurations::onSimulator());

    QVERIFY_EXPECTED(id);
    // The nested start is refused as busy even though the first has not yet returned, and only one
    // record is created.
    QVERIFY(nested && !*nested);
    QCOMPARE(nested->error(), RunCoordinatorStartError::busy());
    QCOMPARE(f.operationStore.records().size(), 1);
    f->forceStop();
}

void TestRunCoordinatorStart::aStartAfterAFailureIsAdmittedAndClearsIt()
{
    CoordinatorFixture f;
    // The first build fails on purpose, so that a completion and a failure description exist
    // before the second start.
    f.build->result = std::unexpected(BuildServiceError::malformedBuildSettings());
    QVERIFY_EXPECTED(f.start(RunConfigurations::onSimulator()));
    QVERIFY(f.waitForActivity(Kind::failed));
    QVERIFY(f->lastCompletion());
    QVERIFY(f->fullFailureDescription());

    // The second build is held so the operation stays current while it is inspected.
    f.build->holds = true;
    const auto second = f.start(RunConfigurations::onSimulator());

    QVERIFY_EXPECTED(second);
    // Admitting the new start clears the previous completion and failure description.
    QVERIFY(!f->lastCompletion());
    QVERIFY(!f->fullFailureDescription());
    QCOMPARE(f->activity(), RunnerActivity::preparing());
    f->forceStop();
}

void TestRunCoordinatorStart::refusalTexts()
{
    QCOMPARE(RunCoordinatorStartError::busy().description(),
             QStringLiteral("Quillstem is already handling another operation."));
    QCOMPARE(RunCoordinatorStartError::destinationUnavailable(QStringLiteral("iPhone 16"))
                     .description(),
             QStringLiteral(
                     "iPhone 16 is not currently available. Choose a replacement before running."));
    // Refusals with different names compare unequal, so comparing against an expected name really
    // checks the name.
    QVERIFY(RunCoordinatorStartError::destinationUnavailable(QStringLiteral("A"))
            != RunCoordinatorStartError::destinationUnavailable(QStringLiteral("B")));
}

void TestRunCoordinatorStart::failureNotificationTestFollowsThePreference()
{
    QTemporaryDir folder;
    // The defaults live in a temporary folder, so this test's writes touch no other settings.
    UserDefaults defaults(folder.filePath(QStringLiteral("Quillstem.conf")));
    QuillstemPreferences preferences(&defaults);
    auto shell = std::make_unique<QObject>();
    // The returned function reads the preference on every call, and answers false once shell has
    // been destroyed.
    const std::function<bool()> test
            = RunCoordinator::failureNotificationTest(shell.get(), &preferences);

    QVERIFY(test()); // absent means enabled
    preferences.setFailureNotificationsEnabled(false);
    QVERIFY(!test());
    // Another writer of the same defaults, such as a settings row.
    defaults.setValue(QuillstemPreferences::failureNotificationsEnabledKey, true);
    // Because each call reads the defaults again, a value written straight to them, bypassing
    // preferences, is seen.
    QVERIFY(test());
    shell.reset();
    QVERIFY(!test());
}

QS_REGISTER_TEST(TestRunCoordinatorStart);
#include "tst_RunCoordinatorStart.moc"
