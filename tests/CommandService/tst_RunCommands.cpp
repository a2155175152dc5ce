/*
 * Exercises the start, stop, stopOperation and status commands end to end. Each test builds a
 * ServiceFixture, saves configurations and steers the fixture's build through its holds flag or a
 * fixed result. It then sends requests and compares the rendered outcome ("ok" or "code: message")
 * with the coordinator's activity and the operation store. Runs proceed asynchronously, so tests
 * poll with waitForActivity or waitUntilNotBusy before checking a later state. A test that leaves
 * a run going ends it with forceStop before returning.
 */
#include "Models/JsonTextForms.h"
#include "OperationHistory.h"
#include "ServiceFixture.h"
#include "support/ConfigurationFixtures.h"
#include "support/TestMain.h"

#include <QTest>

using Kind = RunnerActivity::Kind;

namespace {

// Builds a start request on top of ServiceFixture::request. Passing std::nullopt as operation
// gives a start that names neither build nor run. Without a reference the service picks the active
// configuration, so startWithoutActiveConfiguration fails when none is saved.
QuillstemCommandRequest startRequest(std::optional<QuillstemRequestedOperation> operation,
                                     const std::optional<QString> &reference = std::nullopt)
{
    QuillstemCommandRequest request = ServiceFixture::request(QuillstemCommandName::start);
    request.operation = operation;
    request.configurationReference = reference;
    return request;
}

// activeOnly maps to activeStatusOnly; statusActiveOnly shows that it drops selectedConfiguration
// and lastCompletion from the answer.
QuillstemCommandRequest statusRequest(bool activeOnly)
{
    QuillstemCommandRequest request = ServiceFixture::request(QuillstemCommandName::status);
    request.activeStatusOnly = activeOnly;
    return request;
}

// Polls the coordinator's activity kind through QuillstemTest::waitUntil and returns its bool so
// callers can wrap it in QVERIFY; f is captured by reference, so each poll reads the current
// activity.
bool waitForActivity(const ServiceFixture &f, Kind kind)
{
    return QuillstemTest::waitUntil([&] { return f.runCoordinator->activity().kind() == kind; });
}

// Same polling as waitForActivity, but any activity that is not busy ends the wait; stopping still
// counts as busy, as stopWhileBuilding shows.
bool waitUntilNotBusy(const ServiceFixture &f)
{
    return QuillstemTest::waitUntil([&] { return !f.runCoordinator->activity().isBusy(); });
}

} // namespace

// Run control and status over a real run coordinator whose build and launch the test steers.
class TestRunCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startNeedsAnOperationFirst();
    void startWhileBusy();
    void startWhileStopping();
    void startAfterAFailure();
    void startTheRunningConfigurationAgain();
    void startAnUnavailableDestination();
    void startWithoutActiveConfiguration();
    void aStartAndItsStatus();
    void preparingWords_data();
    void preparingWords();
    void stopWhenIdleOrFailed();
    void stopWhileBuilding();
    void stopOperation();
    void statusActiveOnly();
    void statusOfAnotherConfigurationsRun();
    void statusOfAnIdleRunner();
    void lastCompletionAfterARestart();
    void lastCompletionLooksAtTheNewestFinishedRecordOnly();
};

// The first start is held in its build, so the runner is busy when the second start arrives. That
// answer is still invalid_arguments, not busy, so a missing operation is rejected before the busy
// check.
void TestRunCommands::startNeedsAnOperationFirst()
{
    ServiceFixture f;
    f.save(ConfigurationFixtures::configuration(QStringLiteral("App")), true);
    f.build->holds = true;
    QCOMPARE(outcome(f.send(startRequest(QuillstemRequestedOperation::build))),
             QStringLiteral("ok"));
    QCOMPARE(outcome(f.send(startRequest(std::nullopt))),
             QStringLiteral("invalid_arguments: The start command requires build or run."));
    // Ends the held build so the test does not return with a run still going.
    f.runCoordinator->forceStop();
}

void TestRunCommands::startWhileBusy()
{
    ServiceFixture f;
    f.save(ConfigurationFixtures::configuration(QStringLiteral("App")), true);
    // holds keeps the build from finishing, so the runner is still building when the refused start
    // is sent.
    f.build->holds = true;
    QCOMPARE(outcome(f.send(startRequest(QuillstemRequestedOperation::run))), QStringLiteral("ok"));
    QVERIFY(waitForActivity(f, Kind::building));
    // The reference names no saved configuration, yet the answer is busy rather than a lookup
    // error, so the busy check comes first.
    const QuillstemCommandResponse refused
            = f.send(startRequest(QuillstemRequestedOperation::run, QStringLiteral("no such one")));
    QCOMPARE(outcome(refused), QStringLiteral("busy: Building"));
    QCOMPARE(refused.error->suggestions,
             QStringList{QStringLiteral("Run 'quillstem status' or 'quillstem stop' first.")});
    // Only the accepted start made an operation record; the refused one added none.
    QCOMPARE(f.operationStore.records().size(), 1);
    f.runCoordinator->forceStop();
}

void TestRunCommands::startWhileStopping()
{
    ServiceFixture f;
    f.save(ConfigurationFixtures::configuration(QStringLiteral("App")), true);
    f.build->holds = true;
    f.send(startRequest(QuillstemRequestedOperation::run));
    QVERIFY(waitForActivity(f, Kind::building));
    // stop() turns the activity to stopping at once, without waiting for the event loop, so the
    // following start meets a stopping runner.
    f.runCoordinator->stop();
    QCOMPARE(f.runCoordinator->activity().kind(), Kind::stopping);
    QCOMPARE(outcome(f.send(startRequest(QuillstemRequestedOperation::run))),
             QStringLiteral("busy: Stopping"));
    // Waits for the stop to finish before the test returns.
    QVERIFY(waitUntilNotBusy(f));
}

void TestRunCommands::startAfterAFailure()
{
    ServiceFixture f;
    f.save(ConfigurationFixtures::configuration(QStringLiteral("App")), true);
    // The build is made to fail, yet the start itself answers ok because the failure only shows
    // later as the failed activity.
    f.build->result = std::unexpected(BuildServiceError::malformedBuildSettings());
    QCOMPARE(outcome(f.send(startRequest(QuillstemRequestedOperation::build))),
             QStringLiteral("ok"));
    QVERIFY(waitForActivity(f, Kind::failed));
    // With a good build result in place, a start from the failed state is accepted, so failed does
    // not block a new start.
    f.build->result = sampleProduct();
    QCOMPARE(outcome(f.send(startRequest(QuillstemRequestedOperation::build))),
             QStringLiteral("ok"));
    QVERIFY(waitUntilNotBusy(f));
}

void TestRunCommands::startTheRunningConfigurationAgain()
{
    ServiceFixture f;
    RunnerConfiguration configuration = ConfigurationFixtures::configuration(QStringLiteral("App"));
    f.save(configuration, true);
    QCOMPARE(outcome(f.send(startRequest(QuillstemRequestedOperation::run))), QStringLiteral("ok"));
    QVERIFY(waitForActivity(f, Kind::running));
    // Without holds the build completes and the run reaches running; starting the same
    // configuration again is refused with the running message.
    QCOMPARE(outcome(f.send(startRequest(QuillstemRequestedOperation::run))),
             QStringLiteral("busy: App is running"));
    f.runCoordinator->forceStop();
}

void TestRunCommands::startAnUnavailableDestination()
{
    ServiceFixture f;
    // Saved without the active flag and with a placeholder destination, so only the explicit
    // reference below reaches it.
    f.save(ConfigurationFixtures::configuration(QStringLiteral("Generic"),
                                                ConfigurationFixtures::placeholder()));
    const QuillstemCommandResponse response
            = f.send(startRequest(QuillstemRequestedOperation::run, QStringLiteral("Generic")));
    QCOMPARE(outcome(response),
             QStringLiteral("destination_unavailable: Any iOS Device is not currently available. "
                            "Choose a replacement before running."));
    QCOMPARE(response.error->suggestions,
             QStringList{QStringLiteral(
                     "Open Quillstem and choose a runnable destination for this configuration.")});
    // The refusal happens before any operation record is made.
    QVERIFY(f.operationStore.records().isEmpty());
}

void TestRunCommands::startWithoutActiveConfiguration()
{
    ServiceFixture f;
    // Nothing is saved and no reference is given, so no configuration can be chosen.
    QCOMPARE(outcome(f.send(startRequest(QuillstemRequestedOperation::run))),
             QStringLiteral("no_active_configuration: Quillstem has no active configuration."));
}

void TestRunCommands::aStartAndItsStatus()
{
    ServiceFixture f;
    const RunnerConfiguration configuration
            = f.save(ConfigurationFixtures::configuration(QStringLiteral("App")), true);
    f.build->holds = true;
    const QuillstemCommandResponse started
            = f.send(startRequest(QuillstemRequestedOperation::run, QStringLiteral(" app ")));
    QCOMPARE(outcome(started), QStringLiteral("ok"));
    QCOMPARE(*started.message, QStringLiteral("Started run for App."));
    QCOMPARE(started.trustConfirmationBypassed, true);
    QCOMPARE(started.configuration->id, configuration.id);
    QVERIFY(started.configuration->isActive);
    QVERIFY(started.operationID);
    QVERIFY(f.operationStore.record(*started.operationID));

    QVERIFY(waitForActivity(f, Kind::building));
    // While the run builds, the operation's configuration is the selected one, so
    // selectedConfiguration is left out. Nothing has finished yet, so lastCompletion is absent
    // too.
    const QuillstemCommandStatus status = *f.send(QuillstemCommandName::status).status;
    QCOMPARE(status.activity, QStringLiteral("building"));
    QCOMPARE(status.message, QStringLiteral("Building"));
    QCOMPARE(status.activeOperation->id, *started.operationID);
    QCOMPARE(status.activeOperation->kind, QuillstemRequestedOperation::run);
    QVERIFY(status.activeOperation->trustConfirmationBypassed);
    QCOMPARE(status.operationConfiguration->id, configuration.id);
    QVERIFY(!status.selectedConfiguration);
    QVERIFY(!status.lastCompletion);
    f.runCoordinator->forceStop();
}

void TestRunCommands::preparingWords_data()
{
    // Each row pairs a requested operation with the preparing message that status reports for it.
    QTest::addColumn<QuillstemRequestedOperation>("operation");
    QTest::addColumn<QString>("message");
    QTest::newRow("build") << QuillstemRequestedOperation::build << "Preparing to build";
    QTest::newRow("run") << QuillstemRequestedOperation::run << "Preparing to run";
}

void TestRunCommands::preparingWords()
{
    QFETCH(QuillstemRequestedOperation, operation);
    QFETCH(QString, message);
    ServiceFixture f;
    f.save(ConfigurationFixtures::configuration(QStringLiteral("App")), true);
    f.build->holds = true;
    QCOMPARE(outcome(f.send(startRequest(operation))), QStringLiteral("ok"));
    // The workflow begins from the event loop: until then the operation is preparing.
    const QuillstemCommandStatus status = *f.send(QuillstemCommandName::status).status;
    QCOMPARE(status.activity, QStringLiteral("preparing"));
    QCOMPARE(status.message, message);
    f.runCoordinator->forceStop();
}

void TestRunCommands::stopWhenIdleOrFailed()
{
    ServiceFixture f;
    // Stopping an idle runner does nothing and says so, and the status stays idle.
    const QuillstemCommandResponse idle = f.send(QuillstemCommandName::stop);
    QCOMPARE(*idle.message, QStringLiteral("Quillstem was already idle."));
    QCOMPARE(idle.status->activity, QStringLiteral("idle"));

    f.save(ConfigurationFixtures::configuration(QStringLiteral("App")), true);
    f.build->result = std::unexpected(BuildServiceError::malformedBuildSettings());
    f.send(startRequest(QuillstemRequestedOperation::build));
    QVERIFY(waitForActivity(f, Kind::failed));
    // A failed runner gets the same already-idle answer. Only the status activity (failed) and the
    // "Last run failed: " prefix of its message tell the two cases apart.
    const QuillstemCommandResponse failed = f.send(QuillstemCommandName::stop);
    QCOMPARE(*failed.message, QStringLiteral("Quillstem was already idle."));
    QCOMPARE(failed.status->activity, QStringLiteral("failed"));
    QVERIFY(failed.status->message.startsWith(QLatin1String("Last run failed: ")));
}

void TestRunCommands::stopWhileBuilding()
{
    ServiceFixture f;
    f.save(ConfigurationFixtures::configuration(QStringLiteral("App")), true);
    f.build->holds = true;
    f.send(startRequest(QuillstemRequestedOperation::run));
    QVERIFY(waitForActivity(f, Kind::building));
    const QuillstemCommandResponse stop = f.send(QuillstemCommandName::stop);
    QCOMPARE(*stop.message, QStringLiteral("Stop requested."));
    QCOMPARE(stop.status->activity, QStringLiteral("stopping"));
    // Stopping is still busy: asking again says so and changes nothing.
    QCOMPARE(*f.send(QuillstemCommandName::stop).message, QStringLiteral("Stop requested."));
    QVERIFY(waitUntilNotBusy(f));
    // The run that was asked to stop ends with the stopped outcome in its last completion.
    QCOMPARE(f.runCoordinator->lastCompletion()->outcome, RunnerOperationOutcome::stopped);
}

void TestRunCommands::stopOperation()
{
    ServiceFixture f;
    const RunnerConfiguration configuration
            = f.save(ConfigurationFixtures::configuration(QStringLiteral("App")), true);
    // A finished operation is written straight into the store. Asking to stop it answers
    // operation_not_active, with the ID written as Json::formatUuid prints it.
    const QUuid finished
            = OperationHistory::add(f.operationStore,
                                    configuration,
                                    OperationHistory::completing(RunnerOperationOutcome::succeeded,
                                                                 QStringLiteral("Done")));
    QuillstemCommandRequest request = ServiceFixture::request(QuillstemCommandName::stopOperation);
    request.operationID = finished;
    QCOMPARE(outcome(f.send(request)),
             QStringLiteral("operation_not_active: Operation ") + Json::formatUuid(finished)
                     + QStringLiteral(" is not active."));

    f.build->holds = true;
    const QUuid running = *f.send(startRequest(QuillstemRequestedOperation::run)).operationID;
    QVERIFY(waitForActivity(f, Kind::building));
    // Another operation than the running one is not active either.
    QCOMPARE(f.send(request).error->code, QStringLiteral("operation_not_active"));

    // Naming the running operation stops it. The answer carries its record, already in the
    // stopping state and without a log summary yet.
    request.operationID = running;
    const QuillstemCommandResponse stopped = f.send(request);
    QCOMPARE(outcome(stopped), QStringLiteral("ok"));
    QCOMPARE(*stopped.message, QStringLiteral("Stop requested for App."));
    QCOMPARE(stopped.operationRecord->operation.id, running);
    QCOMPARE(stopped.operationRecord->state, QStringLiteral("stopping"));
    QVERIFY(!stopped.operationRecord->logSummary);
    QVERIFY(waitUntilNotBusy(f));
    // Once the runner is no longer busy, the stored record's outcome is stopped.
    QCOMPARE(f.operationStore.record(running)->outcome, RunnerOperationOutcome::stopped);
}

void TestRunCommands::statusActiveOnly()
{
    ServiceFixture f;
    f.save(ConfigurationFixtures::configuration(QStringLiteral("Selected")), true);
    const RunnerConfiguration other
            = f.save(ConfigurationFixtures::configuration(QStringLiteral("Other")));
    // The build of Selected runs to its end first, so a completion exists; the active-only status
    // below still leaves it out.
    f.send(startRequest(QuillstemRequestedOperation::build));
    QVERIFY(waitUntilNotBusy(f));
    f.send(startRequest(QuillstemRequestedOperation::run, QStringLiteral("Other")));
    QVERIFY(waitForActivity(f, Kind::running));

    // Active only: just the current run is reported, with its configuration and process
    // identifier, and no selected configuration or last completion.
    const QuillstemCommandStatus status = *f.send(statusRequest(true)).status;
    QCOMPARE(status.activity, QStringLiteral("running"));
    QCOMPARE(status.message, QStringLiteral("App is running"));
    QVERIFY(status.activeOperation);
    QCOMPARE(status.operationConfiguration->id, other.id);
    QCOMPARE(status.launchedProcessIdentifier, 4242);
    QVERIFY(!status.selectedConfiguration);
    QVERIFY(!status.lastCompletion);
    f.runCoordinator->forceStop();
}

void TestRunCommands::statusOfAnotherConfigurationsRun()
{
    ServiceFixture f;
    const RunnerConfiguration selected
            = f.save(ConfigurationFixtures::configuration(QStringLiteral("Selected")), true);
    const RunnerConfiguration other
            = f.save(ConfigurationFixtures::configuration(QStringLiteral("Other")));
    f.send(startRequest(QuillstemRequestedOperation::run, QStringLiteral("Other")));
    QVERIFY(waitForActivity(f, Kind::running));
    // A full status names both the operation's configuration (Other, not active) and the selected
    // one (active) because they differ.
    const QuillstemCommandStatus status = *f.send(statusRequest(false)).status;
    QCOMPARE(status.operationConfiguration->id, other.id);
    QVERIFY(!status.operationConfiguration->isActive);
    QCOMPARE(status.selectedConfiguration->id, selected.id);
    QVERIFY(status.selectedConfiguration->isActive);
    QVERIFY(!status.lastCompletion);
    f.runCoordinator->forceStop();
    QVERIFY(waitUntilNotBusy(f));

    // After the forced stop, the completion is reported with the stopped outcome, the force-stop
    // message and the configuration that ran.
    const QuillstemCommandStatus after = *f.send(statusRequest(false)).status;
    QCOMPARE(after.lastCompletion->outcome, QuillstemCommandOutcome::stopped);
    QCOMPARE(after.lastCompletion->message, QStringLiteral("Force stopped by user."));
    QCOMPARE(after.lastCompletion->operation.configurationID, other.id);
}

void TestRunCommands::statusOfAnIdleRunner()
{
    ServiceFixture f;
    const QuillstemCommandResponse response = f.send(QuillstemCommandName::status);
    // The JSON status of an idle runner holds exactly these two keys. QJsonObject equality fails
    // on any extra key, so empty optional fields are left out of the wire form.
    QCOMPARE(ServiceFixture::wire(response).value(QLatin1String("status")).toObject(),
             (QJsonObject{{QStringLiteral("activity"), QStringLiteral("idle")},
                          {QStringLiteral("message"), QStringLiteral("Quillstem is ready")}}));
}

void TestRunCommands::lastCompletionAfterARestart()
{
    ServiceFixture f;
    const RunnerConfiguration configuration
            = ConfigurationFixtures::configuration(QStringLiteral("App"));
    // Records are written into the store without running anything, so status must find the last
    // completion in the stored history alone.
    OperationHistory::add(f.operationStore,
                          configuration,
                          OperationHistory::completing(RunnerOperationOutcome::succeeded,
                                                       QStringLiteral("Older")));
    const QUuid newest = OperationHistory::add(
            f.operationStore,
            configuration,
            OperationHistory::completing(
                    RunnerOperationOutcome::failed,
                    QStringLiteral("\n\nBuild failed\nerror: one\nerror: two")));
    // This newest record has no completion, so status passes over it to the failed record before
    // it.
    OperationHistory::add(f.operationStore, configuration);

    const QuillstemCommandStatus status = *f.send(QuillstemCommandName::status).status;
    QCOMPARE(status.lastCompletion->operation.id, newest);
    QCOMPARE(status.lastCompletion->outcome, QuillstemCommandOutcome::failed);
    // The message is the first non-empty line of the stored text: leading blank lines are skipped
    // and the error lines after it are dropped.
    QCOMPARE(status.lastCompletion->message, QStringLiteral("Build failed"));
    QCOMPARE(status.lastCompletion->completedAt, OperationHistory::startedAt.addSecs(3));
}

void TestRunCommands::lastCompletionLooksAtTheNewestFinishedRecordOnly()
{
    ServiceFixture f;
    const RunnerConfiguration configuration
            = ConfigurationFixtures::configuration(QStringLiteral("App"));
    OperationHistory::add(f.operationStore,
                          configuration,
                          OperationHistory::completing(RunnerOperationOutcome::succeeded,
                                                       QStringLiteral("Older")));
    // The newest record carries an outcome, but its completion time is cleared and its message is
    // blank.
    OperationHistory::add(f.operationStore, configuration, [](RunnerOperationRecord &record) {
        record.complete(RunnerOperationOutcome::stopped,
                        OperationHistory::startedAt,
                        QStringLiteral("   "));
        record.completedAt.reset();
    });
    // Status then reports no last completion at all, rather than falling back to the older
    // succeeded record.
    QVERIFY(!f.send(QuillstemCommandName::status).status->lastCompletion);
}

QS_REGISTER_TEST(TestRunCommands);
#include "tst_RunCommands.moc"
