/*
 * Tests how RunCoordinator's stop() and forceStop() end an operation while it is building,
 * installing, running, or only just started. Each test pauses the fixture's build service or
 * execution driver with `holds` or `ignoresStop`, waits for the matching activity, stops, and then
 * waits until idle. It then checks the published activity, the operation record, the per-stage
 * outcomes and the log tail. Some tests also check that exactly one completion is published, and
 * that stops aimed at nothing, or at another operation's id, change nothing.
 */
#include "CoordinatorFixture.h"
#include "support/TestMain.h"

#include <QSignalSpy>

using Kind = RunnerActivity::Kind;
using Stage = RunnerOperationStage;
using StageOutcome = RunnerOperationStageOutcome;

namespace {

// Counts the lastCompletionChanged emissions that carry a completion. Emissions with an empty
// optional, like the "completion none" a new start publishes, are skipped. So a stop followed by a
// second start's success counts 2, not 3.
int completions(const QSignalSpy &spy)
{
    int count = 0;
    for (const QList<QVariant> &arguments : spy) {
        if (arguments.constFirst().value<std::optional<RunnerOperationCompletion>>())
            ++count;
    }
    return count;
}

} // namespace

class TestRunCoordinatorStop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stopWhileBuilding();
    void stopWhileInstalling();
    void stopWhileRunning();
    void anExitAfterAStopIsStoppedWhateverItsStatus();
    void forceStopWhileRunning();
    void forceStopWhileStoppingWinsOverTheFollowUp();
    void stopsRightAfterStartNeverLeaveItBusy_data();
    void stopsRightAfterStartNeverLeaveItBusy();
    void aSessionThatArrivesAfterAStopIsStopped();
    void stopsWhenNothingRunsDoNothing();
    void stopOfAnotherOperationDoesNothing();
};

void TestRunCoordinatorStop::stopWhileBuilding()
{
    CoordinatorFixture f;
    // `holds` keeps the build from finishing, so the stop arrives while the activity is still
    // building.
    f.build->holds = true;
    const auto id = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::building));

    // The checks below run without spinning the event loop, so stop() must already have published
    // stopping, marked the record, and asked the build to stop by the time it returns.
    f->stop();

    QCOMPARE(f->activity(), RunnerActivity::stopping());
    QCOMPARE(f.record(*id).state, RunnerOperationState::stopping);
    QCOMPARE(f.record(*id).message, QStringLiteral("Stopping"));
    QCOMPARE(f.build->stopRequests, 1);
    // No driver request means the workflow never moved on to install after the stop.
    QVERIFY(f.driver->requests.isEmpty());
    // The operation context stays set while stopping; it is cleared only once the operation
    // completes.
    QVERIFY(f->activeOperationContext());

    QVERIFY(f.waitUntilIdle());
    QCOMPARE(f->lastCompletion()->outcome, RunnerOperationOutcome::stopped);
    QCOMPARE(f->lastCompletion()->message, QStringLiteral("Stopped by user."));
    QCOMPARE(f.stage(*id, Stage::build).outcome, StageOutcome::stopped);
    QCOMPARE(f.stage(*id, Stage::build).message, QStringLiteral("Stopped by user."));
    QCOMPARE(f.record(*id).state, RunnerOperationState::stopped);
    QVERIFY(f.logStore.text().endsWith(QStringLiteral("\nStopped by user.\n")));
    QVERIFY(f.logStore.isComplete());
    // A user stop posts no notification, unlike a failed run.
    QVERIFY(f.notifications->notifications.isEmpty());
}

void TestRunCoordinatorStop::stopWhileInstalling()
{
    CoordinatorFixture f;
    // The held driver keeps the install stage open while the activity reads launching.
    f.driver->holds = true;
    const auto id = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::launching));

    f->stop();
    QVERIFY(f.waitUntilIdle());

    QCOMPARE(f->lastCompletion()->message, QStringLiteral("Stopped by user."));
    QCOMPARE(f.stage(*id, Stage::install).outcome, StageOutcome::stopped);
    // Launch never began, so it stays pending rather than stopped.
    QCOMPARE(f.stage(*id, Stage::launch).outcome, StageOutcome::pending);
    QCOMPARE(f.driver->stopRequests, 1);
}

void TestRunCoordinatorStop::stopWhileRunning()
{
    CoordinatorFixture f;
    const auto id = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::running));
    // The session is kept before stopping because the checks need it after the operation ends.
    const std::shared_ptr<FakeExecutionSession> session = f.driver->lastSession;
    QSignalSpy lastCompletion(f.coordinator.get(), &RunCoordinator::lastCompletionChanged);

    f->stop();

    QCOMPARE(f->activity(), RunnerActivity::stopping());
    // The stop reaches the running session synchronously: both the request and the stop are
    // counted before stop() returns.
    QCOMPARE(session->stopRequests, 1);
    QCOMPARE(session->stops, 1);
    // The process identifier is still published while stopping and is cleared only at completion.
    QCOMPARE(f->launchedProcessIdentifier(), 4242);
    QVERIFY(f.waitUntilIdle());
    QVERIFY(session->hasEnded());
    QCOMPARE(f->lastCompletion()->message, QStringLiteral("Stopped by user."));
    QCOMPARE(f.stage(*id, Stage::runtime).outcome, StageOutcome::stopped);
    // A stopped runtime reports no termination status, even though the session did end.
    QCOMPARE(f.stage(*id, Stage::runtime).terminationStatus, std::nullopt);
    // Both the exit monitor and the follow-up saw the end: one completion.
    QCOMPARE(completions(lastCompletion), 1);
}

void TestRunCoordinatorStop::anExitAfterAStopIsStoppedWhateverItsStatus()
{
    CoordinatorFixture f;
    const auto id = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::running));
    const std::shared_ptr<FakeExecutionSession> session = f.driver->lastSession;
    // With `ignoresStop`, the session stays alive after stop(), so the test itself ends it with
    // status 1. The outcome is still stopped and no failure description is produced.
    session->ignoresStop = true;

    f->stop();
    session->exit(ExecutionTermination{1, {}, QStringLiteral("terminated")});
    QVERIFY(f.waitUntilIdle());

    QCOMPARE(f->activity(), RunnerActivity::idle());
    QCOMPARE(f->lastCompletion()->outcome, RunnerOperationOutcome::stopped);
    QCOMPARE(f.record(*id).outcome, RunnerOperationOutcome::stopped);
    QVERIFY(!f->fullFailureDescription());
}

void TestRunCoordinatorStop::forceStopWhileRunning()
{
    CoordinatorFixture f;
    const auto id = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::running));
    const std::shared_ptr<FakeExecutionSession> session = f.driver->lastSession;
    session->ignoresStop = true;
    // PublishedStates records the coordinator's signals as text, in the order they are emitted.
    PublishedStates published(f.coordinator.get());

    f->forceStop();

    // Completed before forceStop() returned.
    QCOMPARE(f->activity(), RunnerActivity::idle());
    QVERIFY(!f->activeOperationContext());
    QCOMPARE(f->lastCompletion()->message, QStringLiteral("Force stopped by user."));
    QCOMPARE(f.record(*id).outcome, RunnerOperationOutcome::stopped);
    QVERIFY(f.logStore.text().endsWith(QStringLiteral("\nForce stopped by user.\n")));
    QCOMPARE(session->stopRequests, 1);
    // The session's force stop is counted later than forceStop() returns, so it is polled.
    QVERIFY(QuillstemTest::waitUntil([&] { return session->forceStops == 1; }));
    // The process identifier is cleared before the completion, and the activity turns idle before
    // the context is cleared.
    const QStringList expected{QStringLiteral("activity stopping"),
                               QStringLiteral("pid none"),
                               QStringLiteral("completion stopped: Force stopped by user."),
                               QStringLiteral("activity idle"),
                               QStringLiteral("context cleared"),
                               QStringLiteral("lifecycle")};
    QCOMPARE(published.events, expected);
}

void TestRunCoordinatorStop::forceStopWhileStoppingWinsOverTheFollowUp()
{
    CoordinatorFixture f;
    QVERIFY_EXPECTED(f.start(RunConfigurations::onSimulator()));
    QVERIFY(f.waitForActivity(Kind::running));
    const std::shared_ptr<FakeExecutionSession> session = f.driver->lastSession;
    // The ignored stop leaves the operation in stopping, so forceStop() arrives in the middle of a
    // stop.
    session->ignoresStop = true;
    QSignalSpy lastCompletion(f.coordinator.get(), &RunCoordinator::lastCompletionChanged);

    f->stop();
    QCOMPARE(f->activity(), RunnerActivity::stopping());
    f->forceStop();

    QCOMPARE(f->activity(), RunnerActivity::idle());
    QCOMPARE(f->lastCompletion()->message, QStringLiteral("Force stopped by user."));
    // The forced end lets the stop's follow-up and the monitor finish; neither completes again.
    QVERIFY(QuillstemTest::waitUntil([&] { return session->hasEnded(); }));
    // A second start being accepted shows the coordinator is free again. The count of 2 is the
    // forced completion plus this build's success, so the first stop's follow-up published none.
    QVERIFY_EXPECTED(f.start(RunConfigurations::onMac(), RunnerWorkflowKind::build));
    QVERIFY(f.waitUntilIdle());
    QCOMPARE(completions(lastCompletion), 2);
    QCOMPARE(f->lastCompletion()->message, QStringLiteral("Build succeeded for SampleApp."));
}

void TestRunCoordinatorStop::stopsRightAfterStartNeverLeaveItBusy_data()
{
    // One row per stop kind; each row gives the completion message that kind must produce.
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("message");
    QTest::newRow("stop") << false << QStringLiteral("Stopped by user.");
    QTest::newRow("force stop") << true << QStringLiteral("Force stopped by user.");
}

void TestRunCoordinatorStop::stopsRightAfterStartNeverLeaveItBusy()
{
    QFETCH(bool, force);
    QFETCH(QString, message);
    CoordinatorFixture f;
    PublishedStates published(f.coordinator.get());

    // The stop follows start() with no event processing in between, so the workflow is still
    // queued and nothing has been built.
    const auto id = f.start(RunConfigurations::onSimulator());
    if (force)
        f->forceStop();
    else
        f->stop();
    QVERIFY(f.waitUntilIdle());
    // Let the queued workflow run: it must see that its operation is over.
    QCoreApplication::sendPostedEvents();

    QCOMPARE(f->activity(), RunnerActivity::idle());
    // An empty build list and a stopped preparing stage show the queued workflow gave up before
    // building.
    QVERIFY(f.build->builds.isEmpty());
    QCOMPARE(f->lastCompletion()->message, message);
    QCOMPARE(f.record(*id).outcome, RunnerOperationOutcome::stopped);
    QCOMPARE(f.stage(*id, Stage::preparing).outcome, StageOutcome::stopped);
    QCOMPARE(published.events.last(), QStringLiteral("lifecycle"));
    QVERIFY(!published.events.contains(QStringLiteral("activity building")));
}

void TestRunCoordinatorStop::aSessionThatArrivesAfterAStopIsStopped()
{
    CoordinatorFixture f;
    // With cancellation ignored, the held driver still hands over a session after the stop. The
    // coordinator must then stop that session itself and never publish its process identifier.
    f.driver->holds = true;
    f.driver->ignoresCancellation = true;
    const auto id = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::launching));

    f->stop();
    QVERIFY(f.waitUntilIdle());

    const std::shared_ptr<FakeExecutionSession> session = f.driver->lastSession;
    QVERIFY(session);
    QCOMPARE(session->stops, 1);
    QVERIFY(session->hasEnded());
    QCOMPARE(f->lastCompletion()->message, QStringLiteral("Stopped by user."));
    QVERIFY(!f->launchedProcessIdentifier());
    QCOMPARE(f.record(*id).outcome, RunnerOperationOutcome::stopped);
}

void TestRunCoordinatorStop::stopsWhenNothingRunsDoNothing()
{
    CoordinatorFixture f;
    PublishedStates published(f.coordinator.get());
    // With nothing started, neither kind of stop publishes anything.
    f->stop();
    f->forceStop();
    QVERIFY(published.events.isEmpty());

    f.build->result = std::unexpected(BuildServiceError::malformedBuildSettings());
    QVERIFY_EXPECTED(f.start(RunConfigurations::onSimulator()));
    // Failed is not idle, yet it is finished: stops here publish nothing and never reach the build
    // service.
    QVERIFY(f.waitForActivity(Kind::failed));
    published.events.clear();
    f->stop();
    f->forceStop();
    QVERIFY(published.events.isEmpty());
    QCOMPARE(f.build->stopRequests, 0);
}

void TestRunCoordinatorStop::stopOfAnotherOperationDoesNothing()
{
    CoordinatorFixture f;
    f.build->holds = true;
    const auto id = f.start(RunConfigurations::onSimulator());
    QVERIFY(f.waitForActivity(Kind::building));

    // A random id matches no operation, so the build keeps going; only the operation's own id
    // stops it.
    f->stop(QUuid::createUuid());
    QCOMPARE(f->activity(), RunnerActivity::building());

    f->stop(*id);
    QCOMPARE(f->activity(), RunnerActivity::stopping());
    QVERIFY(f.waitUntilIdle());
}

QS_REGISTER_TEST(TestRunCoordinatorStop);
#include "tst_RunCoordinatorStop.moc"
