/*
 * Drives RunCoordinator end to end through a StandinCoordinator fixture, whose JSON sections
 * ("build", "app") decide how the spawned xcodebuild, xcrun and app children behave. Each test
 * then checks the coordinator's activity, its completion messages, the outcome of each stage, the
 * live log text and the files that text is written to. Tests start operations through f->start,
 * wait on an activity or on idleness, and read the RunnerOperationRecord for the id that start
 * returned. init builds a fresh fixture and arms a ProcessGuard before each test. cleanup
 * force-stops, waits for idle, destroys the fixture and only then asks the guard for leftovers, so
 * no test may leave a child process behind.
 */
#include "Commands/RunLogQueries.h"
#include "Models/FailureExplanation.h"
#include "Services/RunFailureText.h"
#include "StandinCoordinator.h"
#include "support/OperationFixtures.h"
#include "support/ProcessGuard.h"
#include "support/RunningProcesses.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

#include <csignal>

using Kind = RunnerActivity::Kind;
using Stage = RunnerOperationStage;
using StageOutcome = RunnerOperationStageOutcome;

// The whole road, from start to completion, against the stand-in toolchain: real xcodebuild,
// xcrun and app children, real files.
class TestRunCoordinatorStandin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void aBuildOnlyOperation();
    void aSimulatorRunUntilTheAppExitsByItself();
    void stopWhileBuilding();
    void aStoppedBuildLeavesNothingOfItsScript_data();
    void aStoppedBuildLeavesNothingOfItsScript();
    void stopWhileRunning();
    void forceStopWhileRunning();
    void aMacRun();
    void aFailingBuild();
    void aCrashedAppIsNamedByItsEnd_data();
    void aCrashedAppIsNamedByItsEnd();
    void theAppCannotForgeAStage();
    void refusals();

private:
    std::unique_ptr<StandinCoordinator> f;
    ProcessGuard m_guard;
};

void TestRunCoordinatorStandin::init()
{
    f = std::make_unique<StandinCoordinator>();
    QVERIFY2(f->root.isValid(), qPrintable(f->root.error()));
    // Arming begins the leak check that verify in cleanup ends, so every child started from here
    // on must be gone by the end of cleanup.
    m_guard.arm();
}

void TestRunCoordinatorStandin::cleanup()
{
    if (f) {
        // forceStop runs even after a passing test, so a test that left an operation running, or
        // that failed midway, still has its children ended before the leak check.
        f->coordinator->forceStop();
        QVERIFY(f->waitUntilIdle());
    }
    // The fixture is destroyed before the guard is asked for leftovers, so the check sees only
    // processes that outlive it.
    f.reset();
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestRunCoordinatorStandin::aBuildOnlyOperation()
{
    // The build workflow stops after building, which is why the launch stage comes out as skipped
    // rather than pending.
    const auto id
            = f->start(f->configuration(StandinFixture::simulator()), RunnerWorkflowKind::build);
    QVERIFY_EXPECTED(id);
    QVERIFY(f->waitUntilIdle());

    QCOMPARE((*f)->activity(), RunnerActivity::idle());
    QCOMPARE((*f)->lastCompletion()->message, QStringLiteral("Build succeeded for SampleApp."));
    const RunnerOperationRecord record = f->record(*id);
    QCOMPARE(record.outcome, RunnerOperationOutcome::succeeded);
    QCOMPARE(f->stageOutcome(*id, Stage::build), StageOutcome::succeeded);
    QCOMPARE(f->stageOutcome(*id, Stage::launch), StageOutcome::skipped);

    const QString log = f->logStore.text();
    // indexOf and lastIndexOf fix the order: xcodebuild's own success line is not at the very
    // start, and the coordinator's "Build succeeded: /" result line comes after it and closes the
    // log with the .app path.
    const qsizetype buildOutput = log.indexOf(QStringLiteral("** BUILD SUCCEEDED **"));
    const qsizetype resultLine = log.lastIndexOf(QStringLiteral("\nBuild succeeded: /"));
    QVERIFY2(buildOutput > 0 && resultLine > buildOutput, qPrintable(log));
    QVERIFY(log.endsWith(QStringLiteral("SampleApp.app\n")));
    // The log files are written behind the in-memory text, so wait for them before comparing the
    // last-run file with it.
    f->logStore.waitForFiles();
    QCOMPARE(OperationFixtures::readText(f->paths.lastRunLogFile()), log);
}

void TestRunCoordinatorStandin::aSimulatorRunUntilTheAppExitsByItself()
{
    QJsonObject app = StandinFixture::appSection(f->root);
    // The app now exits by itself with status 0 instead of running until it is stopped.
    app.insert(QStringLiteral("runsUntilStopped"), false);
    app.insert(QStringLiteral("exitStatus"), 0);
    QVERIFY(StandinFixture::setSection(f->root, QStringLiteral("app"), app));
    QList<std::optional<qint32>> processIdentifiers;
    // Every change of the launched pid is recorded. A run that ends by itself publishes exactly
    // two: the real pid, then nullopt once the app has exited.
    connect(f->coordinator.get(),
            &RunCoordinator::launchedProcessIdentifierChanged,
            this,
            [&](std::optional<qint32> pid) { processIdentifiers.append(pid); });

    const auto id = f->start(f->configuration(StandinFixture::simulator()));
    QVERIFY_EXPECTED(id);
    QVERIFY(f->waitUntilIdle());

    QCOMPARE((*f)->activity(), RunnerActivity::idle());
    QCOMPARE((*f)->lastCompletion()->outcome, RunnerOperationOutcome::succeeded);
    QCOMPARE((*f)->lastCompletion()->message, QStringLiteral("The app exited normally."));
    QCOMPARE(processIdentifiers.size(), 2);
    QVERIFY(processIdentifiers.first().value_or(0) > 0);
    QCOMPARE(processIdentifiers.last(), std::nullopt);
    QCOMPARE(f->record(*id).processIdentifier, processIdentifiers.first());
    // In a full simulator run every stage must succeed, runtime included, because an exit status
    // of 0 counts as success.
    for (const Stage stage :
         {Stage::preparing, Stage::build, Stage::install, Stage::launch, Stage::runtime})
        QCOMPARE(f->stageOutcome(*id, stage), StageOutcome::succeeded);

    const QString log = f->logStore.text();
    QVERIFY2(log.contains(QStringLiteral("\nLaunched com.example.SampleApp.\n")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral(" simctl install ")));
    QVERIFY(log.contains(QStringLiteral("Ready\n")));
    QVERIFY(log.endsWith(QStringLiteral("\nThe app exited.\n")));
    f->logStore.waitForFiles();
    QCOMPARE(OperationFixtures::readText(f->logStore.operationLogFilePath(*id)), log);
}

void TestRunCoordinatorStandin::stopWhileBuilding()
{
    // A 60 s build keeps the operation in the building activity long enough for it to be stopped.
    QVERIFY(StandinFixture::setSection(
            f->root,
            QStringLiteral("build"),
            QJsonObject{{QStringLiteral("durationMilliseconds"), 60000}}));
    const auto id = f->start(f->configuration(StandinFixture::simulator()));
    QVERIFY(f->waitForActivity(Kind::building));
    // Waiting for "xcodebuild" in the log makes sure the build child is really running, so the
    // stop reaches a live process.
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return f->logStore.text().contains(QStringLiteral("xcodebuild")); }));

    (*f)->stop();
    // stop() does not finish at once: right after the call the activity is stopping, and idle
    // comes only after the build child has ended.
    QCOMPARE((*f)->activity(), RunnerActivity::stopping());
    QVERIFY(f->waitUntilIdle());

    QCOMPARE((*f)->lastCompletion()->outcome, RunnerOperationOutcome::stopped);
    QCOMPARE((*f)->lastCompletion()->message, QStringLiteral("Stopped by user."));
    QCOMPARE(f->stageOutcome(*id, Stage::build), StageOutcome::stopped);
    QVERIFY(f->logStore.text().endsWith(QStringLiteral("\nStopped by user.\n")));
}

void TestRunCoordinatorStandin::aStoppedBuildLeavesNothingOfItsScript_data()
{
    // force picks forceStop over stop. step is a shell line handed to startHelpersWithBuilds, and
    // is empty when there is none. message is the completion text expected.
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("message");
    QTest::newRow("Stop") << false << QString() << "Stopped by user.";
    QTest::newRow("force stop") << true << QString() << "Force stopped by user.";
    // Only the kill when the grace is over ends it, and the build with it.
    QTest::newRow("force stop, the step ignores SIGTERM") << true << "trap '' INT TERM"
                                                          << "Force stopped by user.";
}

// A build script's helpers and their children go with the build, even those that ignore every
// polite signal, and even when the operation has completed without waiting for the build.
void TestRunCoordinatorStandin::aStoppedBuildLeavesNothingOfItsScript()
{
    QFETCH(bool, force);
    QFETCH(QString, step);
    QFETCH(QString, message);
    // Helper processes are started alongside each build. In the trap row they also run step, so
    // they ignore SIGINT and SIGTERM.
    QVERIFY(f->root.startHelpersWithBuilds(step));
    QVERIFY(StandinFixture::setSection(
            f->root,
            QStringLiteral("build"),
            QJsonObject{{QStringLiteral("durationMilliseconds"), 60000}}));
    const auto id = f->start(f->configuration(StandinFixture::simulator()));
    QVERIFY(id);
    QList<qint64> tree;
    // The descendant tree is sampled until three helpers and the build are all present. The last
    // sample is kept, so the later check asks about these same pids.
    QVERIFY(QuillstemTest::waitUntil([&] {
        tree = RunningProcesses::descendants(QCoreApplication::applicationPid());
        return StandinRoot::buildHelpersIn(tree) == 3 && StandinRoot::buildIn(tree);
    }));

    if (force)
        (*f)->forceStop();
    else
        (*f)->stop();
    // The operation can complete while helpers are still alive, hence the separate wait on the
    // saved tree below.
    QVERIFY(f->waitUntilIdle());
    QCOMPARE(f->record(*id).outcome, RunnerOperationOutcome::stopped);
    QCOMPARE((*f)->lastCompletion()->message, message);
    // The stop's grace is 5 s.
    QVERIFY2(QuillstemTest::waitUntil([&] { return RunningProcesses::anyRunning(tree).isEmpty(); },
                                      QuillstemTest::hangBound(std::chrono::seconds(10))),
             qPrintable(RunningProcesses::describe(RunningProcesses::anyRunning(tree))));
}

void TestRunCoordinatorStandin::stopWhileRunning()
{
    const auto id = f->start(f->configuration(StandinFixture::simulator()));
    // Waiting for "Ready" puts the stop after the app has written output, during runtime rather
    // than launch.
    QVERIFY(f->waitForActivity(Kind::running));
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return f->logStore.text().contains(QStringLiteral("Ready\n")); }));

    (*f)->stop();
    QVERIFY(f->waitUntilIdle());

    QCOMPARE((*f)->lastCompletion()->message, QStringLiteral("Stopped by user."));
    QCOMPARE(f->stageOutcome(*id, Stage::runtime), StageOutcome::stopped);
    // A stopped run clears the launched pid.
    QVERIFY(!(*f)->launchedProcessIdentifier());
}

void TestRunCoordinatorStandin::forceStopWhileRunning()
{
    const auto id = f->start(f->configuration(StandinFixture::simulator()));
    QVERIFY(f->waitForActivity(Kind::running));
    // The pid is read before forceStop, which ends the operation.
    const qint32 pid = (*f)->launchedProcessIdentifier().value_or(0);
    QVERIFY(pid > 0);

    (*f)->forceStop();

    // Unlike stop, forceStop completes synchronously: idle, the completion and the stopped record
    // are all visible right after the call.
    QCOMPARE((*f)->activity(), RunnerActivity::idle());
    QCOMPARE((*f)->lastCompletion()->message, QStringLiteral("Force stopped by user."));
    QCOMPARE(f->record(*id).outcome, RunnerOperationOutcome::stopped);
    // The launch tool and its app end behind the completion; the device viewer stays.
    const auto onlyTheViewerIsLeft = [&] {
        // This process's live children are counted against the running applications that carry the
        // simulator viewer's bundle identifier. Equality means nothing but viewer processes
        // remains.
        return ProcessGuard::liveChildren().size()
                == f->workspace.runningApplications(QStringLiteral("com.apple.iphonesimulator"))
                           .size();
    };
    QVERIFY(QuillstemTest::waitUntil(onlyTheViewerIsLeft));
}

void TestRunCoordinatorStandin::aMacRun()
{
    // A Mac run has no install step: install is skipped, the launch stage header is written
    // exactly once, and no install header appears.
    const auto id = f->start(f->configuration(StandinFixture::mac()));
    QVERIFY_EXPECTED(id);
    QVERIFY(f->waitForActivity(Kind::running));
    QVERIFY((*f)->launchedProcessIdentifier().value_or(0) > 0);
    QCOMPARE(f->stageOutcome(*id, Stage::install), StageOutcome::skipped);
    QCOMPARE(f->stageOutcome(*id, Stage::launch), StageOutcome::succeeded);
    QCOMPARE(f->logStore.text().count(QStringLiteral("=== Quillstem stage: launch ===")), 1);
    QVERIFY(!f->logStore.text().contains(QStringLiteral("stage: install")));

    (*f)->stop();
    QVERIFY(f->waitUntilIdle());
    QCOMPARE((*f)->lastCompletion()->message, QStringLiteral("Stopped by user."));
    // After the stop, no application with the sample's bundle identifier is left running.
    QVERIFY(f->workspace.runningApplications(StandinFixture::bundleIdentifier).isEmpty());
}

void TestRunCoordinatorStandin::aFailingBuild()
{
    const QJsonObject error{
            {QStringLiteral("file"), QStringLiteral("SampleApp/ContentView.swift")},
            {QStringLiteral("line"), 12},
            {QStringLiteral("column"), 5},
            {QStringLiteral("message"), QStringLiteral("cannot find 'Foo' in scope")}};
    // Giving the build section one compiler error makes the build child print it and exit with a
    // nonzero status.
    QVERIFY(StandinFixture::setSection(f->root,
                                       QStringLiteral("build"),
                                       QJsonObject{{QStringLiteral("errors"), QJsonArray{error}}}));
    // The spy is attached before start so that the failure notification cannot arrive unseen.
    QSignalSpy notified(f->notificationCenter.get(), &FakeNotificationCenter::notificationAdded);

    const auto id = f->start(f->configuration(StandinFixture::simulator()));
    QVERIFY(f->waitForActivity(Kind::failed));

    const RunnerOperationRecord record = f->record(*id);
    QCOMPARE(record.outcome, RunnerOperationOutcome::failed);
    QCOMPARE(f->stageOutcome(*id, Stage::preparing), StageOutcome::succeeded);
    QCOMPARE(f->stageOutcome(*id, Stage::build), StageOutcome::failed);
    // Stages after the failed build are left pending, not skipped.
    QCOMPARE(f->stageOutcome(*id, Stage::install), StageOutcome::pending);
    QVERIFY(record.stageResult(Stage::build)->terminationStatus.value_or(0) != 0);
    QVERIFY2(record.message.contains(QStringLiteral("error: cannot find 'Foo' in scope")),
             qPrintable(record.message));
    // The full failure description is the record's whole message. The completion message is only
    // RunFailureText's summary of it, and that summary is also the notification body.
    QCOMPARE((*f)->fullFailureDescription(), record.message);
    QCOMPARE((*f)->lastCompletion()->message, RunFailureText::make(record.message).summary);
    QVERIFY(f->logStore.text().contains(QStringLiteral("\nFAILED\n")));

    // The notification may already have arrived by the time failed is seen; only otherwise is
    // there a wait for it.
    QVERIFY(notified.size() == 1 || notified.wait(QuillstemTest::hangBoundMs(5000)));
    const NotificationRequest &notification = f->notificationCenter->added.constFirst();
    QCOMPARE(notification.title, QStringLiteral("Quillstem couldn\u2019t run SampleApp"));
    QCOMPARE(notification.body, (*f)->lastCompletion()->message);
}

void TestRunCoordinatorStandin::aCrashedAppIsNamedByItsEnd_data()
{
    // behaviour replaces the app section. headline is the expected completion message. status is
    // the runtime stage's termination status: the exit status, or the signal number.
    QTest::addColumn<QJsonObject>("behaviour");
    // Sent to the running app; 0: it ends by itself.
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<int>("status");

    const QJsonArray lines{QStringLiteral("Loading the library"),
                           QStringLiteral("Fatal error: Index out of range")};
    // An exit status of 3 gives "exited with status 3", followed after ": " by the app's last
    // output line.
    QTest::newRow("a status as it starts")
            << QJsonObject{{QStringLiteral("outputLines"), lines},
                           {QStringLiteral("runsUntilStopped"), false},
                           {QStringLiteral("exitStatus"), 3}}
            << 0
            << QStringLiteral("SampleApp exited with status 3: Fatal error: Index out of range")
            << 3;
    // A signal is named by its number with its name in parentheses, and that number becomes the
    // termination status.
    QTest::newRow("a trap as it starts")
            << QJsonObject{{QStringLiteral("outputLines"), lines},
                           {QStringLiteral("runsUntilStopped"), false},
                           {QStringLiteral("exitSignal"), QStringLiteral("SIGTRAP")}}
            << 0
            << QStringLiteral("SampleApp ended by signal %1 (SIGTRAP): Fatal error: Index out of "
                              "range")
                       .arg(SIGTRAP)
            << SIGTRAP;
    // The log marks the line, as it reads like a stage header; the headline quotes the app.
    QTest::newRow("a line like a stage header, last")
            << QJsonObject{{QStringLiteral("outputLines"),
                            QJsonArray{QStringLiteral("Loading"),
                                       QStringLiteral("=== Quillstem stage: build ===")}},
                           {QStringLiteral("runsUntilStopped"), false},
                           {QStringLiteral("exitStatus"), 3}}
            << 0 << QStringLiteral("SampleApp exited with status 3: === Quillstem stage: build ===")
            << 3;
    // Here the app keeps running. The test sends SIGABRT only once "Saving 3 items" is in the log,
    // so that line is the one the headline quotes.
    QTest::newRow("a signal while it runs")
            << QJsonObject{{QStringLiteral("outputLines"),
                            QJsonArray{QStringLiteral("Ready"), QStringLiteral("Saving 3 items")}},
                           {QStringLiteral("runsUntilStopped"), true}}
            << SIGABRT
            << QStringLiteral("SampleApp ended by signal %1 (SIGABRT): Saving 3 items").arg(SIGABRT)
            << SIGABRT;
}

// A launched app that ends badly is named with how it ended and the last line it wrote, never
// with the launch tool's announcement; the record keeps its last lines.
void TestRunCoordinatorStandin::aCrashedAppIsNamedByItsEnd()
{
    QFETCH(QJsonObject, behaviour);
    QFETCH(int, sent);
    QFETCH(QString, headline);
    QFETCH(int, status);
    QVERIFY(StandinFixture::setSection(f->root, QStringLiteral("app"), behaviour));

    const auto id = f->start(f->configuration(StandinFixture::simulator()));
    QVERIFY_EXPECTED(id);
    // Rows with a signal wait for running and for the app's last line, then signal the app's pid
    // directly. ::kill returns 0 once the signal has been sent.
    if (sent != 0) {
        QVERIFY(f->waitForActivity(Kind::running));
        const std::optional<qint32> pid = (*f)->launchedProcessIdentifier();
        QVERIFY(pid);
        QVERIFY(QuillstemTest::waitUntil(
                [&] { return f->logStore.text().contains(QStringLiteral("Saving 3 items")); }));
        QCOMPARE(::kill(*pid, sent), 0);
    }
    QVERIFY(f->waitForActivity(Kind::failed));

    QCOMPARE((*f)->lastCompletion()->message, headline);
    QCOMPARE((*f)->activity(), RunnerActivity::failed(headline));
    const RunnerOperationRecord record = f->record(*id);
    // However early it ended, the app was launched: the launch succeeded and the run failed,
    // with the app's status.
    QCOMPARE(record.stageResult(Stage::launch)->outcome, StageOutcome::succeeded);
    const RunnerOperationStageResult *failed = record.stageResult(Stage::runtime);
    QCOMPARE(failed->outcome, StageOutcome::failed);
    QCOMPARE(failed->terminationStatus, status);
    // The record's message is the headline, then a blank line, then the detail.
    QVERIFY2(record.message.startsWith(headline + QStringLiteral("\n\n")),
             qPrintable(record.message));
    // No line carrying the bundle identifier followed by ": " may appear in the message.
    QVERIFY2(!record.message.contains(QStringLiteral("com.example.SampleApp: ")),
             qPrintable(record.message));
    // FailureExplanation reads the message together with how far the record got, and must class it
    // as an app crash with the runtime stage's status.
    const std::optional<FailureExplanation> explained
            = FailureExplanation::of(record.message, FailureExplanation::Reached::of(record));
    QVERIFY(explained);
    QCOMPARE(explained->kindPhrase(), QStringLiteral("the app crashed"));
    QCOMPARE(explained->app->status, status);
    // section(": ", 1, -1) drops the text before the first ": ". From "SampleApp exited with
    // status 3: Fatal error: Index out of range" it keeps "Fatal error: Index out of range", inner
    // colon included.
    QCOMPARE(explained->lines().constLast(), headline.section(QStringLiteral(": "), 1, -1));
    QVERIFY(f->logStore.text().endsWith(QStringLiteral("\nFAILED\n") + headline
                                        + QLatin1Char('\n')));
    // The stage the record blames tells it in the log, however early the app ended.
    const QString runtimeLog = RunLogQueries::stageText(f->logStore.text(), Stage::runtime);
    // The FAILED line and the headline belong to the runtime stage's text, and never to the launch
    // stage's.
    QVERIFY2(runtimeLog.contains(QStringLiteral("FAILED\n") + headline), qPrintable(runtimeLog));
    QVERIFY2(!RunLogQueries::stageText(f->logStore.text(), Stage::launch)
                      .contains(QStringLiteral("FAILED\n")),
             qPrintable(f->logStore.text()));
    const QString lastLine = headline.section(QStringLiteral(": "), 1, -1);
    // Only the header-like row takes this branch: an app line beginning "=== " is written to the
    // log behind StageHeaderMarks::mark().
    if (lastLine.startsWith(QStringLiteral("=== ")))
        QVERIFY(f->logStore.text().contains(StageHeaderMarks::mark() + lastLine
                                            + QLatin1Char('\n')));
    // Either a notification is already recorded, or a fresh spy waits for one. The last one's body
    // must be the headline.
    QVERIFY(!f->notificationCenter->added.isEmpty()
            || QSignalSpy(f->notificationCenter.get(), &FakeNotificationCenter::notificationAdded)
                       .wait(QuillstemTest::hangBoundMs(5000)));
    QCOMPARE(f->notificationCenter->added.constLast().body, headline);
}

// The app prints a line exactly like a stage header and an error after it: the log's stages, its
// stage filter and its counts stay those Quillstem wrote, live and in the retained log.
void TestRunCoordinatorStandin::theAppCannotForgeAStage()
{
    QJsonObject app = StandinFixture::appSection(f->root);
    // The app prints a line identical to a build stage header, then an error line, and exits with
    // status 0.
    app.insert(QStringLiteral("outputLines"),
               QJsonArray{QStringLiteral("=== Quillstem stage: build ==="),
                          QStringLiteral("error: forged")});
    app.insert(QStringLiteral("runsUntilStopped"), false);
    app.insert(QStringLiteral("exitStatus"), 0);
    QVERIFY(StandinFixture::setSection(f->root, QStringLiteral("app"), app));
    const auto id = f->start(f->configuration(StandinFixture::simulator()));
    QVERIFY_EXPECTED(id);
    QVERIFY(f->waitUntilIdle());
    QCOMPARE((*f)->lastCompletion()->outcome, RunnerOperationOutcome::succeeded);
    f->logStore.waitForFiles();

    const QString live = f->logStore.text();
    // In the live log the forged header appears only behind the mark, with the error line right
    // after it.
    QVERIFY2(live.contains(StageHeaderMarks::mark()
                           + QStringLiteral("=== Quillstem stage: build ===\nerror: forged\n")),
             qPrintable(live));
    // The live text and the retained operation log file must agree under the same queries.
    for (const QString &log :
         {live, OperationFixtures::readText(f->logStore.operationLogFilePath(*id))}) {
        const QuillstemCommandLogSummary summary = RunLogQueries::summary(log);
        // These are the five stages Quillstem wrote, in order; the forged header adds no second
        // build stage.
        QCOMPARE(summary.stages,
                 (QStringList{QStringLiteral("preparing"),
                              QStringLiteral("build"),
                              QStringLiteral("install"),
                              QStringLiteral("launch"),
                              QStringLiteral("runtime")}));
        // The single error is counted once in the whole log and not at all inside the build stage.
        QCOMPARE(summary.errorCount, 1);
        const QString build = RunLogQueries::stageText(log, Stage::build);
        QVERIFY2(!build.contains(QStringLiteral("forged")), qPrintable(build));
        QCOMPARE(RunLogQueries::summary(build).errorCount, 0);
        // Where the app said it: in the launch or the run, whichever it was in by then.
        const QString said = RunLogQueries::stageText(log, Stage::launch)
                + RunLogQueries::stageText(log, Stage::runtime);
        // The error is counted in the launch or runtime text, depending on which stage the app was
        // in when it printed it.
        QVERIFY2(said.contains(QStringLiteral("error: forged")), qPrintable(said));
        QCOMPARE(RunLogQueries::summary(said).errorCount, 1);
    }
}

void TestRunCoordinatorStandin::refusals()
{
    // A start during a running operation is refused as busy. After idle, a simulator named "Any
    // iOS Simulator Device" is refused as unavailable, and the refusal text quotes that name.
    const RunnerConfiguration configuration = f->configuration(StandinFixture::simulator());
    QVERIFY_EXPECTED(f->start(configuration));
    QVERIFY(f->waitForActivity(Kind::running));

    // The mismatch in destination kind doesn't matter: any start while one operation is running is
    // refused.
    const auto busy = f->start(f->configuration(StandinFixture::mac()));
    QVERIFY(!busy);
    QCOMPARE(busy.error().description(),
             QStringLiteral("Quillstem is already handling another operation."));
    (*f)->stop();
    QVERIFY(f->waitUntilIdle());

    RunDestination generic = StandinFixture::simulator();
    // Only the name changes, and the refusal text quotes it.
    generic.name = QStringLiteral("Any iOS Simulator Device");
    const auto unavailable = f->start(f->configuration(generic));
    QVERIFY(!unavailable);
    QCOMPARE(unavailable.error().description(),
             QStringLiteral("Any iOS Simulator Device is not currently available. Choose a "
                            "replacement before running."));
}

QS_REGISTER_TEST(TestRunCoordinatorStandin);
#include "tst_RunCoordinatorStandin.moc"
