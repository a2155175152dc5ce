/*
 * Tests RunProgressPanelFollower, which decides when the progress panel shows, hides, activates
 * the application, asks for attention and forgets an operation as the operation's activity
 * changes. FollowedPanel gives it a Surface and an Environment made of lambdas over plain
 * counters, with a ControlledSleep so that each 1.5-second wait ends only when the test releases
 * it. present() starts following a new operation, and play() feeds it a scripted list of
 * activities and user actions. The checks compare visibility, whether an operation is still
 * remembered, the counters and the waits that were requested.
 */
#include "ProgressModelFixtures.h"
#include "Toolchain/ControlledSleep.h"
#include "ViewModels/Progress/RunProgressPanelFollower.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "support/TestMain.h"

#include <QStringList>
#include <QTest>

using namespace ProgressModelTest;

namespace {

using Kind = RunProgressPanelFollower::Kind;

// A panel follower over a window that only counts, with the sleep and the activation in the
// test's hands.
struct FollowedPanel
{
    // Each sleep the follower asks for stays pending until releaseAll or releaseFirst, and
    // requests() keeps every requested duration.
    ControlledSleep sleep;
    // Read through presentationPreference on every question, so a prefer step in the middle of a
    // run takes effect at the next update.
    RunProgressPresentation preference = RunProgressPresentation::always;
    bool visible = false;
    // Whether the window, as it shows, takes the keyboard (it leaves it with another program).
    bool takesKeyboard = true;
    // The counters below are only raised by the lambdas, so they count exactly the follower's
    // calls.
    int shows = 0;
    int centrings = 0;
    int orderOuts = 0;
    int activations = 0;
    int attentionRequests = 0;
    int beeps = 0;
    QList<RunnerConfiguration> retried;
    QList<QString> opened;
    // The model and the follower are declared last because members are built in declaration order.
    // The follower's initializer uses &model and the lambdas, which capture this and reach the
    // fields above, and all of these already exist.
    RunProgressViewModel model;
    RunProgressPanelFollower follower;

    // The lambdas capture this, so a FollowedPanel must stay where it was built and is never
    // copied.
    explicit FollowedPanel(Kind kind)
        : follower(kind, &model, surface(), environment())
    { }
    // A wait still held at the end would keep the follower's suspended task, never to be freed.
    ~FollowedPanel() { sleep.releaseAll(); }

    RunProgressPanelFollower::Surface surface()
    {
        RunProgressPanelFollower::Surface surface;
        surface.isVisible = [this] {
            return visible;
        };
        // Shows the window, counts centred shows separately, and reports through takesKeyboard
        // whether the window took the keyboard.
        surface.show = [this](bool centred) {
            visible = true;
            ++shows;
            if (centred)
                ++centrings;
            return takesKeyboard;
        };
        // Ordering out only hides the window. The follower's own state is not touched, unlike the
        // close step in play.
        surface.orderOut = [this] {
            visible = false;
            ++orderOuts;
        };
        surface.askForAttention = [this] {
            ++attentionRequests;
        };
        return surface;
    }

    RunProgressPanelFollower::Environment environment()
    {
        RunProgressPanelFollower::Environment environment;
        environment.presentationPreference = [this] {
            return preference;
        };
        environment.sleep = sleep.function();
        environment.activateApplication = [this] {
            ++activations;
        };
        // Every question about diagnostics gets one error.
        environment.diagnostics = [] {
            return QList<BuildDiagnostic>{error()};
        };
        environment.retry = [this](const RunnerConfiguration &configuration) {
            retried.append(configuration);
        };
        environment.openDiagnostic
                = [this](const BuildDiagnostic &diagnostic, const RunnerConfiguration &) {
                      opened.append(diagnostic.message);
                  };
        environment.beep = [this] {
            ++beeps;
        };
        return environment;
    }

    // Each call follows a new operation with a fresh id and returns the context, so the test can
    // address updates to it or to an older one.
    RunnerOperationContext present(const RunnerConfiguration &configuration
                                   = ProgressModelTest::configuration())
    {
        RunnerOperationContext context;
        context.operation.id = QUuid::createUuid();
        context.configuration = configuration;
        follower.present(context);
        return context;
    }

    // Steps: an activity ("building", "running", "failed:message", "idle", ...), "sleep" (the
    // pending waits end), "firstSleep" (the oldest pending wait ends), "expandLog", "close" (the
    // user's close button), "prefer:never", "elsewhere" (the user goes to another program: the
    // window no longer takes the keyboard as it shows) or "back" (to a window of ours).
    void play(const QUuid &operationID, const QStringList &steps)
    {
        // Steps are handled in order and synchronously; released waits run their continuations
        // before the next step.
        for (const QString &step : steps) {
            if (step == u"sleep")
                sleep.releaseAll();
            else if (step == u"firstSleep")
                sleep.releaseFirst();
            else if (step == u"elsewhere" || step == u"back")
                takesKeyboard = step == u"back";
            else if (step == u"expandLog")
                model.setLogExpanded(true);
            else if (step == u"close") {
                // The window is already hidden when the follower hears of the close, as after a
                // real close button.
                visible = false;
                follower.windowClosed();
            } else if (step.startsWith(u"prefer:"))
                preference = *parseRunProgressPresentation(step.mid(7));
            else
                follower.update(operationID, activity(step), 4242, std::nullopt);
        }
    }

    static RunnerActivity activity(const QString &step)
    {
        // mid(7) skips the seven characters of "failed:", so the rest is the failure message; the
        // prefer step skips "prefer:" the same way.
        if (step.startsWith(u"failed:"))
            return RunnerActivity::failed(step.mid(7));
        // Built once. value() gives a default RunnerActivity for a name that is not in the table.
        static const QHash<QString, RunnerActivity> activities{
                {u"idle"_qs, RunnerActivity::idle()},
                {u"preparing"_qs, RunnerActivity::preparing()},
                {u"building"_qs, RunnerActivity::building()},
                {u"launching"_qs, RunnerActivity::launching()},
                {u"running"_qs, RunnerActivity::running()},
                {u"stopping"_qs, RunnerActivity::stopping()},
        };
        return activities.value(step);
    }
};

} // namespace

class TestRunProgressPanelFollower : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheOperation_data();
    void followsTheOperation();
    void aFailureWhileTheKeyboardIsElsewhereAsksForAttention_data();
    void aFailureWhileTheKeyboardIsElsewhereAsksForAttention();
    void aStaleAutomaticCloseNeverHidesTheNextRun_data();
    void aStaleAutomaticCloseNeverHidesTheNextRun();
    void aNewOperationKeepsThePanelThatIsUp_data();
    void aNewOperationKeepsThePanelThatIsUp();
    void ignoresOtherOperations();
    void retryAndDiagnosticsUseTheRememberedConfiguration();
};

// Columns: panel kind, preference, steps, then the expected visibility, whether the operation is
// still remembered, the number of activations and the number of 1.5-second waits requested.
void TestRunProgressPanelFollower::followsTheOperation_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<RunProgressPresentation>("preference");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<int>("activations");
    QTest::addColumn<int>("sleeps");

    const auto interactive = Kind::interactive;
    const auto commandLine = Kind::commandLine;
    const auto always = RunProgressPresentation::always;
    const auto failureOnly = RunProgressPresentation::failureOnly;
    const auto never = RunProgressPresentation::never;
    const QString fail = u"failed:Build failed"_qs;

    // The run panel.
    QTest::newRow("run, always: shown at once")
            << interactive << always << QStringList{} << true << true << 1 << 0;
    // Running schedules one wait; releasing it hides the panel, which was shown and activated once
    // at present, while the operation stays remembered.
    QTest::newRow("run, always: hides 1.5 s after running, still following")
            << interactive << always << QStringList{u"building"_qs, u"running"_qs, u"sleep"_qs}
            << false << true << 1 << 1;
    // An expanded log keeps the panel up when the wait ends.
    QTest::newRow("run, always: stays while the log is open")
            << interactive << always << QStringList{u"running"_qs, u"expandLog"_qs, u"sleep"_qs}
            << true << true << 1 << 1;
    // The wait ends while the activity is stopping, no longer running, so the panel stays.
    QTest::newRow("run, always: stays when the run moved on")
            << interactive << always << QStringList{u"running"_qs, u"stopping"_qs, u"sleep"_qs}
            << true << true << 1 << 1;
    // After the automatic hide, a failure shows the panel again and activates a second time.
    QTest::newRow("run, always: a failure after the automatic hide comes back")
            << interactive << always << QStringList{u"running"_qs, u"sleep"_qs, fail} << true
            << true << 2 << 1;
    // The close button forgets the operation, so a later failure neither shows nor activates.
    QTest::newRow("run, always: a failure after the close button does not")
            << interactive << always << QStringList{u"running"_qs, u"close"_qs, fail} << false
            << false << 1 << 1;
    // Idle with no failure hides the panel and forgets the operation at once, without a wait.
    QTest::newRow("run, always: idle without a failure dismisses")
            << interactive << always << QStringList{u"building"_qs, u"idle"_qs} << false << false
            << 1 << 0;
    // Two activations: one at present and one for the failure. The idle after it leaves the panel
    // up.
    QTest::newRow("run, always: idle after a failure keeps it on screen")
            << interactive << always << QStringList{fail, u"idle"_qs} << true << true << 2 << 0;
    // The wait scheduled by running ends after the failure and does not hide it.
    QTest::newRow("run, always: a failure stays after the wait")
            << interactive << always << QStringList{u"running"_qs, fail, u"sleep"_qs} << true
            << true << 2 << 1;
    // Nothing is shown or activated, yet running still requests a wait and the operation stays
    // remembered.
    QTest::newRow("run, failure only: a good run shows nothing")
            << interactive << failureOnly << QStringList{u"building"_qs, u"running"_qs, u"sleep"_qs}
            << false << true << 0 << 1;
    QTest::newRow("run, failure only: a failure shows and activates")
            << interactive << failureOnly << QStringList{u"building"_qs, fail} << true << true << 1
            << 0;
    // The second failure carries the same message, so there is no second show or activation.
    QTest::newRow("run, failure only: the same failure twice shows once")
            << interactive << failureOnly << QStringList{fail, fail} << true << true << 1 << 0;
    QTest::newRow("run, failure only: another failure message shows again")
            << interactive << failureOnly << QStringList{fail, u"failed:Other"_qs} << true << true
            << 2 << 0;
    QTest::newRow("run, never: a failure shows nothing")
            << interactive << never << QStringList{u"building"_qs, fail} << false << false << 0
            << 0;
    // Choosing never mid-run makes the failure hide the panel and forget the operation; the one
    // activation is from present.
    QTest::newRow("run, never chosen during the run: a failure dismisses")
            << interactive << always << QStringList{u"building"_qs, u"prefer:never"_qs, fail}
            << false << false << 1 << 0;

    // The command-line panel: never an activation.
    QTest::newRow("command line, always: shown without activation")
            << commandLine << always << QStringList{} << true << true << 0 << 0;
    QTest::newRow("command line, always: hides 1.5 s after running, still following")
            << commandLine << always << QStringList{u"running"_qs, u"sleep"_qs} << false << true
            << 0 << 1;
    // Unlike the run panel, a command-line failure requests a wait: one sleep, compared with none
    // in the run panel's failure rows.
    QTest::newRow("command line, always: a failure shows")
            << commandLine << always << QStringList{u"building"_qs, fail} << true << true << 0 << 1;
    // When the failure's wait ends, the panel hides and the operation is forgotten.
    QTest::newRow("command line, always: a failure is forgotten after 1.5 s")
            << commandLine << always << QStringList{u"building"_qs, fail, u"sleep"_qs} << false
            << false << 0 << 1;
    // Two waits are pending, running's and the failure's. Releasing only the oldest leaves the
    // failure on screen.
    QTest::newRow("command line, always: a failure within 1.5 s of running outlasts that wait")
            << commandLine << always << QStringList{u"running"_qs, fail, u"firstSleep"_qs} << true
            << true << 0 << 2;
    // The run panel's failure requests no wait of its own, so only running's wait exists, and
    // ending it does not hide the failure.
    QTest::newRow("run, always: a failure within 1.5 s of running outlasts that wait")
            << interactive << always << QStringList{u"running"_qs, fail, u"firstSleep"_qs} << true
            << true << 2 << 1;
    // Running's wait hides the panel, the failure brings it back, and the failure adds a second
    // wait.
    QTest::newRow("command line, always: a failure after the automatic hide comes back")
            << commandLine << always << QStringList{u"running"_qs, u"sleep"_qs, fail} << true
            << true << 0 << 2;
    // With failure only and the panel hidden, running requests no wait, unlike the run panel's
    // failure-only row.
    QTest::newRow("command line, failure only: running while hidden schedules nothing")
            << commandLine << failureOnly << QStringList{u"running"_qs, u"sleep"_qs} << false
            << true << 0 << 0;
    QTest::newRow("command line, failure only: a later failure still shows")
            << commandLine << failureOnly << QStringList{u"running"_qs, fail} << true << true << 0
            << 1;
    QTest::newRow("command line, failure only: and goes away 1.5 s later")
            << commandLine << failureOnly << QStringList{u"running"_qs, fail, u"sleep"_qs} << false
            << false << 0 << 1;
    QTest::newRow("command line, never: a failure shows nothing")
            << commandLine << never << QStringList{fail} << false << false << 0 << 0;
    // Choosing never while the panel is shown makes the next failure hide it and forget the
    // operation.
    QTest::newRow("command line, never chosen while shown: a failure dismisses")
            << commandLine << always << QStringList{u"building"_qs, u"prefer:never"_qs, fail}
            << false << false << 0 << 0;
    QTest::newRow("command line, always: idle without a failure dismisses")
            << commandLine << always << QStringList{u"building"_qs, u"idle"_qs} << false << false
            << 0 << 0;
}

// Each row starts from a fresh panel and one presented operation, then plays its steps against
// that operation.
void TestRunProgressPanelFollower::followsTheOperation()
{
    QFETCH(Kind, kind);
    QFETCH(RunProgressPresentation, preference);
    QFETCH(QStringList, steps);

    FollowedPanel panel(kind);
    panel.preference = preference;
    const RunnerOperationContext context = panel.present();
    panel.play(context.operation.id, steps);

    QTEST(panel.visible, "visible");
    QTEST(panel.follower.currentOperationID().has_value(), "remembered");
    QTEST(panel.activations, "activations");
    // Counts every wait requested, whether released or still pending, and each must be 1500 ms.
    QTEST(int(panel.sleep.requests().size()), "sleeps");
    for (const auto duration : panel.sleep.requests())
        QCOMPARE(duration, std::chrono::milliseconds(1500));
}

// startsElsewhere sets whether the window takes the keyboard from the start; the steps can change
// that with elsewhere and back.
void TestRunProgressPanelFollower::aFailureWhileTheKeyboardIsElsewhereAsksForAttention_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<RunProgressPresentation>("preference");
    QTest::addColumn<bool>("startsElsewhere");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("activations");
    QTest::addColumn<int>("attentionRequests");

    const auto interactive = Kind::interactive;
    const auto always = RunProgressPresentation::always;
    const auto failureOnly = RunProgressPresentation::failureOnly;
    const QString fail = u"failed:Build failed"_qs;

    // When the window does not take the keyboard, the failure brings no activation and asks once
    // for attention.
    QTest::newRow("run, failure only: the failure neither activates nor takes the keyboard")
            << interactive << failureOnly << true << QStringList{u"building"_qs, fail} << 0 << 1;
    QTest::newRow("run, always: started elsewhere, nothing activates")
            << interactive << always << true << QStringList{u"building"_qs, fail} << 0 << 1;
    // The first show takes the keyboard and activates once. The user then leaves, so the failure
    // asks for attention.
    QTest::newRow("run, always: shown with the keyboard, the user left before the failure")
            << interactive << always << false << QStringList{u"building"_qs, u"elsewhere"_qs, fail}
            << 1 << 1;
    QTest::newRow("run, failure only: the same failure twice asks once")
            << interactive << failureOnly << true << QStringList{fail, fail} << 0 << 1;
    QTest::newRow("run, failure only: another failure message asks again")
            << interactive << failureOnly << true << QStringList{fail, u"failed:Other"_qs} << 0
            << 2;
    // The first failure only asks for attention. After back, the next message's show takes the
    // keyboard, so it activates and does not ask.
    QTest::newRow("run, failure only: back in our windows, the next failure activates")
            << interactive << failureOnly << true
            << QStringList{fail, u"back"_qs, u"failed:Other"_qs} << 1 << 1;
    QTest::newRow("run, never: nothing shows, nothing asks")
            << interactive << RunProgressPresentation::never << true << QStringList{fail} << 0 << 0;
    // The command-line panel never asks for attention, even with the keyboard elsewhere.
    QTest::newRow("command line, always: the failure shows and asks nothing")
            << Kind::commandLine << always << true << QStringList{u"building"_qs, fail} << 0 << 0;
}

void TestRunProgressPanelFollower::aFailureWhileTheKeyboardIsElsewhereAsksForAttention()
{
    QFETCH(Kind, kind);
    QFETCH(RunProgressPresentation, preference);
    QFETCH(bool, startsElsewhere);
    QFETCH(QStringList, steps);

    FollowedPanel panel(kind);
    panel.preference = preference;
    // true means the show does not take the keyboard.
    panel.takesKeyboard = !startsElsewhere;
    panel.play(panel.present().operation.id, steps);

    // Every row ends in a failure, so the panel is up exactly when the preference is not never.
    QCOMPARE(panel.visible, preference != RunProgressPresentation::never);
    QTEST(panel.activations, "activations");
    QTEST(panel.attentionRequests, "attentionRequests");
}

void TestRunProgressPanelFollower::aStaleAutomaticCloseNeverHidesTheNextRun_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("run panel") << Kind::interactive;
    QTest::newRow("command-line panel") << Kind::commandLine;
}

// Checks that each operation's wait acts only for that operation, and that dismiss cancels a
// pending wait.
void TestRunProgressPanelFollower::aStaleAutomaticCloseNeverHidesTheNextRun()
{
    QFETCH(Kind, kind);
    FollowedPanel panel(kind);
    const RunnerOperationContext first = panel.present();
    panel.play(first.operation.id, {u"running"_qs});
    // Running on the first operation leaves one wait pending.
    QVERIFY(panel.follower.hasPendingAutoClose());

    const RunnerOperationContext second = panel.present();
    panel.play(second.operation.id, {u"running"_qs});
    // The first wait ends with the second still pending: only the second may hide the panel.
    panel.sleep.releaseAll();
    // The second operation is still followed, and both waits have ended with the panel hidden.
    QCOMPARE(panel.follower.currentOperationID(), std::optional(second.operation.id));
    QVERIFY(!panel.visible);
    QVERIFY(!panel.follower.hasPendingAutoClose());

    // A dismissal cancels the pending wait: the next run's panel stays up when it ends.
    const RunnerOperationContext third = panel.present();
    panel.play(third.operation.id, {u"running"_qs});
    // Dismissing drops the third operation's pending wait, so releasing afterwards cannot hide the
    // fourth operation's panel.
    panel.follower.dismiss();
    panel.present();
    panel.sleep.releaseAll();
    QVERIFY(panel.visible);
}

// A failed run's panel is up, then the next operation is presented. The columns give the
// visibility, order-outs and centred shows that follow.
void TestRunProgressPanelFollower::aNewOperationKeepsThePanelThatIsUp_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<RunProgressPresentation>("preference");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("orderOuts");
    QTest::addColumn<int>("centrings");

    // The run panel stays where it was and is not re-centred. The command-line panel also stays up
    // but is shown centred once. With failure only, the failure panel is ordered out once and the
    // next run shows nothing.
    QTest::newRow("run panel, always: the next run shows where the failure was")
            << Kind::interactive << RunProgressPresentation::always << true << 0 << 0;
    QTest::newRow("command-line panel, always: shown where it is, centred again")
            << Kind::commandLine << RunProgressPresentation::always << true << 0 << 1;
    QTest::newRow("run panel, failure only: the failure goes, the next run shows nothing")
            << Kind::interactive << RunProgressPresentation::failureOnly << false << 1 << 0;
}

void TestRunProgressPanelFollower::aNewOperationKeepsThePanelThatIsUp()
{
    QFETCH(Kind, kind);
    QFETCH(RunProgressPresentation, preference);
    FollowedPanel panel(kind);
    panel.preference = preference;
    const RunnerOperationContext failed = panel.present();
    panel.play(failed.operation.id, {u"building"_qs, u"failed:Build failed"_qs});
    QVERIFY(panel.visible);
    // The counters are reset so that only the effects of the new operation are checked.
    panel.orderOuts = 0;
    panel.centrings = 0;

    const RunnerOperationContext next = panel.present();
    QCOMPARE(panel.follower.currentOperationID(), std::optional(next.operation.id));
    // Presenting resets the shared model to preparing for the new operation.
    QCOMPARE(panel.model.activity(), RunnerActivity::preparing());
    // The failed run's pending close (the command-line panel's) is the old operation's.
    panel.sleep.releaseAll();
    QTEST(panel.visible, "visible");
    QTEST(panel.orderOuts, "orderOuts");
    QTEST(panel.centrings, "centrings");
    // The failed run is forgotten: its later changes no longer reach the panel.
    panel.play(failed.operation.id, {u"idle"_qs});
    QCOMPARE(panel.model.activity(), RunnerActivity::preparing());
}

// Updates carrying any other operation id are ignored: the failure neither shows the panel nor
// changes the model.
void TestRunProgressPanelFollower::ignoresOtherOperations()
{
    FollowedPanel panel(Kind::interactive);
    panel.preference = RunProgressPresentation::failureOnly;
    panel.present();
    panel.play(QUuid::createUuid(), {u"failed:Not ours"_qs});
    QVERIFY(!panel.visible);
    QCOMPARE(panel.model.activity(), RunnerActivity::preparing());
}

// Retry and opening a diagnostic use the configuration of the last presented operation, which
// outlives dismiss.
void TestRunProgressPanelFollower::retryAndDiagnosticsUseTheRememberedConfiguration()
{
    FollowedPanel panel(Kind::interactive);
    // Nothing presented yet: opening a diagnostic beeps and retry does nothing.
    panel.follower.openDiagnostic(error(u"cannot find 'x'"_qs));
    panel.follower.retry();
    // The only beep is from the call made before anything was presented; the later calls after
    // dismiss add none.
    QCOMPARE(panel.beeps, 1);
    QVERIFY(panel.opened.isEmpty());
    QVERIFY(panel.retried.isEmpty());

    const RunnerConfiguration remembered = configuration(u"Remembered"_qs);
    const RunnerOperationContext context = panel.present(remembered);
    panel.play(context.operation.id, {u"failed:Build failed"_qs});
    // Closing forgets the operation, not the configuration: Try Again still has it.
    panel.follower.dismiss();
    panel.follower.retry();
    panel.follower.openDiagnostic(error(u"cannot find 'y'"_qs));
    // Retry passes the remembered configuration, and the opened diagnostic is the one given, not
    // the one from the environment.
    QCOMPARE(panel.retried, QList<RunnerConfiguration>{remembered});
    QCOMPARE(panel.opened, QList<QString>{u"cannot find 'y'"_qs});
    QCOMPARE(panel.beeps, 1);
}

QS_REGISTER_TEST(TestRunProgressPanelFollower);
#include "tst_RunProgressPanelFollower.moc"
