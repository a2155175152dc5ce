/*
 * Tests whole RunCoordinator workflows against the fixture's build service and execution driver.
 * The cases cover a build-only operation, simulator and Mac runs, the exact order of published
 * signals, failing exit statuses, how launch arguments and environment are merged, build output
 * delivered from another thread, late output after the log has closed, and a mode with no driver.
 * Most tests start an operation with `f.start`, wait for an activity, end the session with `exit`,
 * and wait for idle. They then compare the completion, the operation record, each stage's outcome
 * and message, and the log text with its files on disk.
 */
#include "CoordinatorFixture.h"
#include "support/OperationFixtures.h"
#include "support/TestMain.h"

#include <QFile>

#include <thread>

using Kind = RunnerActivity::Kind;
using Stage = RunnerOperationStage;
using StageOutcome = RunnerOperationStageOutcome;
using Environment = QMap<QString, QString>;

namespace {

// The product path that appears in the "Build succeeded: " result line; the log tails below are
// asserted against it.
const QString appPath
        = QStringLiteral("/tmp/DerivedData/Build/Products/Debug-iphonesimulator/SampleApp.app");

} // namespace

class TestRunCoordinatorWorkflow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aBuildOnlyOperation();
    void aSimulatorRunUntilTheAppExits();
    void aMacRunHasNoInstallStage();
    void thePublishedSequenceOfARun();
    void anExitWithAStatusFails_data();
    void anExitWithAStatusFails();
    void launchArgumentsAndEnvironment_data();
    void launchArgumentsAndEnvironment();
    void buildOutputFromAnotherThreadPrecedesTheResultLine();
    void outputAfterTheLogClosedIsDropped();
    void aModeWithoutADriverFails();
};

void TestRunCoordinatorWorkflow::aBuildOnlyOperation()
{
    CoordinatorFixture f;
    // These chunks are copied verbatim under the build stage header. The log then ends with a
    // blank line and the result line naming appPath.
    f.build->output
            = {QStringLiteral("$ xcodebuild build\n\n"), QStringLiteral("** BUILD SUCCEEDED **\n")};

    const auto id = f.start(RunConfigurations::onSimulator(), RunnerWorkflowKind::build);
    QVERIFY_EXPECTED(id);
    QVERIFY(f.waitUntilIdle());

    QCOMPARE(f->activity(), RunnerActivity::idle());
    QVERIFY(!f->activeOperationContext());
    QCOMPARE(f->lastCompletion()->outcome, RunnerOperationOutcome::succeeded);
    QCOMPARE(f->lastCompletion()->message, QStringLiteral("Build succeeded for SampleApp."));
    QCOMPARE(f->lastCompletion()->operation.id, *id);
    // A build-only operation never calls the driver, and its install and runtime stages are marked
    // skipped rather than left pending.
    QVERIFY(f.driver->requests.isEmpty());

    const RunnerOperationRecord record = f.record(*id);
    QCOMPARE(record.outcome, RunnerOperationOutcome::succeeded);
    QCOMPARE(record.message, QStringLiteral("Build succeeded for SampleApp."));
    QCOMPARE(f.stage(*id, Stage::preparing).message, QStringLiteral("Prepared build request"));
    QCOMPARE(f.stage(*id, Stage::build).outcome, StageOutcome::succeeded);
    QCOMPARE(f.stage(*id, Stage::build).message, QStringLiteral("Build succeeded"));
    QCOMPARE(f.stage(*id, Stage::install).outcome, StageOutcome::skipped);
    QCOMPARE(f.stage(*id, Stage::runtime).outcome, StageOutcome::skipped);

    const QString log = f.logStore.text();
    QVERIFY(log.contains(QStringLiteral(
            "=== Quillstem stage: build ===\n$ xcodebuild build\n\n** BUILD SUCCEEDED **\n")));
    QVERIFY2(log.endsWith(QStringLiteral("** BUILD SUCCEEDED **\n\nBuild succeeded: ") + appPath
                          + QLatin1Char('\n')),
             qPrintable(log));
    QVERIFY(f.logStore.isComplete());
    // The files are written after the in-memory text, so the test waits for them before checking
    // that both the last-run log and the operation's own log equal that text.
    f.logStore.waitForFiles();
    QCOMPARE(OperationFixtures::readText(f.paths.lastRunLogFile()), log);
    QCOMPARE(OperationFixtures::readText(f.logStore.operationLogFilePath(*id)), log);
}

void TestRunCoordinatorWorkflow::aSimulatorRunUntilTheAppExits()
{
    CoordinatorFixture f;
    // Driver output is logged under the install stage header, as the expected tail below shows.
    f.driver->output = {QStringLiteral("$ xcrun simctl install\n")};

    const auto id = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::running));

    // While running, the process identifier appears both on the coordinator and in the operation
    // record.
    QCOMPARE(f->launchedProcessIdentifier(), 4242);
    QCOMPARE(f.record(*id).processIdentifier, 4242);
    QCOMPARE(f.record(*id).state, RunnerOperationState::running);
    QCOMPARE(f.stage(*id, Stage::install).message, QStringLiteral("Installation succeeded"));
    QCOMPARE(f.stage(*id, Stage::launch).outcome, StageOutcome::succeeded);
    QCOMPARE(f.stage(*id, Stage::launch).message, QStringLiteral("Launch confirmed"));
    QCOMPARE(f.stage(*id, Stage::runtime).outcome, StageOutcome::running);
    QCOMPARE(f.stage(*id, Stage::runtime).message, QStringLiteral("App is running"));

    f.driver->lastSession->exit(ExecutionTermination{0, QStringLiteral("hello\n"), {}});
    QVERIFY(f.waitUntilIdle());

    QCOMPARE(f->activity(), RunnerActivity::idle());
    // A status-0 exit clears the process identifier, completes as succeeded and posts no
    // notification.
    QVERIFY(!f->launchedProcessIdentifier());
    QCOMPARE(f->lastCompletion()->message, QStringLiteral("The app exited normally."));
    QCOMPARE(f.stage(*id, Stage::runtime).outcome, StageOutcome::succeeded);
    QCOMPARE(f.stage(*id, Stage::runtime).message, QStringLiteral("The app exited normally."));
    QCOMPARE(f.record(*id).state, RunnerOperationState::succeeded);
    QVERIFY(f.notifications->notifications.isEmpty());

    const QString log = f.logStore.text();
    // Each stage header is preceded by a blank line. Launch has no output of its own, and the
    // runtime stage adds the launch and exit lines.
    const QString expectedTail
            = QStringLiteral("Build succeeded: ") + appPath
            + QStringLiteral(
                      "\n\n=== Quillstem stage: install ===\n$ xcrun simctl install\n"
                      "\n=== Quillstem stage: launch ===\n"
                      "\n=== Quillstem stage: runtime ===\n\nLaunched com.example.SampleApp.\n"
                      "\nThe app exited.\n");
    QVERIFY2(log.endsWith(expectedTail), qPrintable(log));
    f.logStore.waitForFiles();
    QCOMPARE(OperationFixtures::readText(f.paths.lastRunLogFile()), log);
}

void TestRunCoordinatorWorkflow::aMacRunHasNoInstallStage()
{
    CoordinatorFixture f;
    // With only a launch phase, no install header is written and install is marked skipped, while
    // launch still succeeds.
    f.driver->phases = {ExecutionPhase::launch};

    const auto id = f.start(RunConfigurations::onMac());
    QVERIFY(f.waitForActivity(Kind::running));
    f.driver->lastSession->exit(ExecutionTermination{});
    QVERIFY(f.waitUntilIdle());

    const QString log = f.logStore.text();
    QVERIFY(!log.contains(QStringLiteral("stage: install")));
    QCOMPARE(log.count(QStringLiteral("=== Quillstem stage: launch ===")), 1);
    QCOMPARE(f.stage(*id, Stage::install).outcome, StageOutcome::skipped);
    QCOMPARE(f.stage(*id, Stage::launch).outcome, StageOutcome::succeeded);
    QCOMPARE(f->lastCompletion()->message, QStringLiteral("The app exited normally."));
}

// The progress panels and the command service depend on this order.
void TestRunCoordinatorWorkflow::thePublishedSequenceOfARun()
{
    CoordinatorFixture f;
    PublishedStates published(f.coordinator.get());

    QVERIFY_EXPECTED(f.start(RunConfigurations::onSimulator()));
    QVERIFY(f.waitForActivity(Kind::running));
    f.driver->lastSession->exit(ExecutionTermination{0, {}, {}});
    QVERIFY(f.waitUntilIdle());

    // Admission emits lifecycle, context set, lifecycle, preparing and lifecycle. The process
    // identifier is published before running and cleared before the completion, and the context is
    // cleared only after the activity turns idle.
    const QStringList expected{
            QStringLiteral("lifecycle"), // admission begins
            QStringLiteral("context set"),
            QStringLiteral("lifecycle"),
            QStringLiteral("activity preparing"),
            QStringLiteral("lifecycle"), // admission ends
            QStringLiteral("activity building"),
            QStringLiteral("activity launching"),
            QStringLiteral("pid 4242"),
            QStringLiteral("activity running"),
            QStringLiteral("pid none"),
            QStringLiteral("completion succeeded: The app exited normally."),
            QStringLiteral("activity idle"),
            QStringLiteral("context cleared"),
            QStringLiteral("lifecycle"),
    };
    QCOMPARE(published.events, expected);

    // The next start clears the last completion before anything else of its own.
    published.events.clear();
    // The held build keeps the second operation from going past preparing. Its "completion none"
    // comes after the context is set and before preparing. forceStop() at the end leaves nothing
    // running.
    f.build->holds = true;
    QVERIFY_EXPECTED(f.start(RunConfigurations::onSimulator()));
    const QStringList restart{QStringLiteral("lifecycle"),
                              QStringLiteral("context set"),
                              QStringLiteral("lifecycle"),
                              QStringLiteral("completion none"),
                              QStringLiteral("activity preparing"),
                              QStringLiteral("lifecycle")};
    QCOMPARE(published.events, restart);
    f->forceStop();
}

void TestRunCoordinatorWorkflow::anExitWithAStatusFails_data()
{
    QTest::addColumn<QString>("standardError");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("description");

    // With empty standard error, the headline is the status alone. With output, its last line,
    // trimmed, joins the headline, and the description adds the standard error after a blank line,
    // keeping its indentation but not its outer newlines.
    QTest::newRow("status 3, nothing written")
            << QString() << QStringLiteral("SampleApp exited with status 3.")
            << QStringLiteral("SampleApp exited with status 3.");
    QTest::newRow("status 3, its last line trimmed")
            << QStringLiteral("\n  Fatal error: index out of range\n")
            << QStringLiteral("SampleApp exited with status 3: Fatal error: index out of range")
            << QStringLiteral("SampleApp exited with status 3: Fatal error: index out of range\n\n"
                              "  Fatal error: index out of range");
}

void TestRunCoordinatorWorkflow::anExitWithAStatusFails()
{
    QFETCH(QString, standardError);
    QFETCH(QString, headline);
    QFETCH(QString, description);
    CoordinatorFixture f;

    const auto id = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::running));
    f.driver->lastSession->exit(ExecutionTermination{3, {}, standardError});
    // A non-zero status fails the operation: the runtime stage keeps status 3, the log ends with
    // FAILED and the headline, and exactly one notification carries the headline.
    QVERIFY(f.waitForActivity(Kind::failed));

    QCOMPARE(f->activity(), RunnerActivity::failed(headline));
    QCOMPARE(f->lastCompletion()->outcome, RunnerOperationOutcome::failed);
    QCOMPARE(f->lastCompletion()->message, headline);
    QCOMPARE(f.stage(*id, Stage::runtime).outcome, StageOutcome::failed);
    QCOMPARE(f.stage(*id, Stage::runtime).terminationStatus, 3);
    QCOMPARE(f.stage(*id, Stage::runtime).message, description);
    QVERIFY(f.logStore.text().endsWith(QStringLiteral("\nFAILED\n") + headline
                                       + QLatin1Char('\n')));
    QCOMPARE(f.notifications->notifications.size(), 1);
    QCOMPARE(f.notifications->notifications.constFirst().message, headline);
}

void TestRunCoordinatorWorkflow::launchArgumentsAndEnvironment_data()
{
    QTest::addColumn<bool>("inherits");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Environment>("environment");

    // When inherited, the scheme's arguments come first and duplicates stay ("-shared" twice).
    // Overrides replace scheme values, here API_URL, while scheme-only names such as SCHEME_ONLY
    // are kept. In both rows, names with '=', an empty name or a NUL character are left out of the
    // request.
    QTest::newRow("inherited first, overrides win, equal arguments twice")
            << true
            << QStringList{QStringLiteral("-scheme-flag"),
                           QStringLiteral("-shared"),
                           QStringLiteral("-shared"),
                           QStringLiteral("-own")}
            << Environment{{QStringLiteral("API_URL"), QStringLiteral("https://override")},
                           {QStringLiteral("SCHEME_ONLY"), QStringLiteral("1")},
                           {QStringLiteral("TOKEN"), QStringLiteral("secret")}};
    QTest::newRow("not inherited: only the configuration's own")
            << false << QStringList{QStringLiteral("-shared"), QStringLiteral("-own")}
            << Environment{{QStringLiteral("API_URL"), QStringLiteral("https://override")},
                           {QStringLiteral("TOKEN"), QStringLiteral("secret")}};
}

void TestRunCoordinatorWorkflow::launchArgumentsAndEnvironment()
{
    QFETCH(bool, inherits);
    QFETCH(QStringList, arguments);
    QFETCH(Environment, environment);
    CoordinatorFixture f;
    LaunchSettings scheme;
    scheme.arguments = {QStringLiteral("-scheme-flag"), QStringLiteral("-shared")};
    // The scheme includes a name containing '=', which must not reach the request.
    scheme.environment = {{QStringLiteral("API_URL"), QStringLiteral("https://scheme")},
                          {QStringLiteral("SCHEME_ONLY"), QStringLiteral("1")},
                          {QStringLiteral("BAD=NAME"), QStringLiteral("x")}};
    f.schemes.insert(QStringLiteral("SampleApp"), scheme);
    RunnerConfiguration configuration = RunConfigurations::onSimulator();
    configuration.inheritsSchemeLaunchSettings = inherits;
    configuration.additionalLaunchArguments = {QStringLiteral("-shared"), QStringLiteral("-own")};
    // An empty name and a name with an embedded NUL, both expected to be absent from the request's
    // environment.
    configuration.environmentOverrides
            = {{QStringLiteral("API_URL"), QStringLiteral("https://override")},
               {QStringLiteral("TOKEN"), QStringLiteral("secret")},
               {QString(), QStringLiteral("empty name")},
               {QStringLiteral("NUL\u0000NAME"), QStringLiteral("x")}};

    QVERIFY_EXPECTED(f.start(configuration));
    QVERIFY(f.waitForActivity(Kind::running));

    QCOMPARE(f.driver->requests.size(), 1);
    const ExecutionRequest &request = f.driver->requests.constFirst();
    QCOMPARE(request.arguments, arguments);
    QCOMPARE(request.environment, environment);
    // The request carries the configuration unchanged, invalid overrides included; only the merged
    // environment is filtered.
    QCOMPARE(request.configuration, configuration);
    QCOMPARE(request.product, sampleProduct());
    // Force stop so the running session does not outlive the test.
    f->forceStop();
}

void TestRunCoordinatorWorkflow::buildOutputFromAnotherThreadPrecedesTheResultLine()
{
    CoordinatorFixture f;
    f.build->holds = true;
    QVERIFY_EXPECTED(f.start(RunConfigurations::onSimulator(), RunnerWorkflowKind::build));
    QVERIFY(f.waitForActivity(Kind::building));

    // A real build hands its chunks over from the process runner's threads.
    std::thread writer([&] {
        BuildServicing::OutputHandler onOutput = f.build->lastOutputHandler;
        for (int i = 0; i < 100; ++i)
            onOutput(CommandOutputStream::standardOutput, QStringLiteral("line %1\n").arg(i));
    });
    writer.join();
    f.build->gate.open();
    QVERIFY(f.waitUntilIdle());

    const QString log = f.logStore.text();
    QVERIFY2(log.endsWith(QStringLiteral("line 99\n\nBuild succeeded: ") + appPath
                          + QLatin1Char('\n')),
             qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("line ")), 100);
}

void TestRunCoordinatorWorkflow::outputAfterTheLogClosedIsDropped()
{
    CoordinatorFixture f;
    f.build->holds = true;
    const auto first = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::building));
    // The handler captured from the first operation writes nothing once forceStop() has closed its
    // log, not even after a second operation has opened a new one.
    const BuildServicing::OutputHandler lateOutput = f.build->lastOutputHandler;
    f->forceStop();
    const QString closedLog = f.logStore.text();

    lateOutput(CommandOutputStream::standardError, QStringLiteral("** BUILD INTERRUPTED **\n"));
    QCOMPARE(f.logStore.text(), closedLog);

    // Not held, so the second build finishes by itself and waitUntilIdle can return.
    f.build->holds = false;
    QVERIFY_EXPECTED(f.start(RunConfigurations::onSimulator(), RunnerWorkflowKind::build));
    lateOutput(CommandOutputStream::standardError, QStringLiteral("** BUILD INTERRUPTED **\n"));
    QVERIFY(f.waitUntilIdle());
    QVERIFY(!f.logStore.text().contains(QStringLiteral("INTERRUPTED")));
    QVERIFY(first);
}

void TestRunCoordinatorWorkflow::aModeWithoutADriverFails()
{
    CoordinatorFixture f;

    // Debug mode has no driver. The run fails at the install stage with this message, and the
    // driver is never asked.
    const auto id = f.start(
            RunConfigurations::onSimulator(), RunnerWorkflowKind::run, ExecutionMode::debug);
    QVERIFY(f.waitForActivity(Kind::failed));

    const QString failure
            = QStringLiteral("Debugger execution is not available in this version of Quillstem.");
    QCOMPARE(f->activity(), RunnerActivity::failed(failure));
    QCOMPARE(f.record(*id).message, failure);
    QCOMPARE(f.stage(*id, Stage::install).outcome, StageOutcome::failed);
    QVERIFY(f.driver->requests.isEmpty());
}

QS_REGISTER_TEST(TestRunCoordinatorWorkflow);
#include "tst_RunCoordinatorWorkflow.moc"
