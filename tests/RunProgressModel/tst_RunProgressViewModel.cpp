/*
 * Tests RunProgressViewModel by handing it a ManualClock's function, so the test decides what
 * "now" is and moves it with advance. ScriptedRun configures a model from the fixture
 * configuration and feeds it activity updates, each after its own delay. The slots check the
 * progress fraction, the stage states and titles, the subtitles, the elapsed clock and diagnostic
 * filtering. Others check which repeated updates the model ignores, how a failure opens the log,
 * and which signals fire, including the reset order of configure.
 */
#include "ProgressModelFixtures.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <cmath>

using namespace ProgressModelTest;

namespace {

using States = RunProgressViewModel::StageStates;
// Short names for the three-stage triples compared through States.
constexpr auto pending = RunStageState::pending;
constexpr auto active = RunStageState::active;
constexpr auto done = RunStageState::done;
constexpr auto failed = RunStageState::failed;

// Expected building fraction: 0.15 at 0 s rising toward 0.80; curve(10) = 0.15 + 0.65 × (1 −
// e^−0.4) ≈ 0.364 and curve(25) ≈ 0.561.
double curve(double seconds)
{
    return 0.15 + 0.65 * (1 - std::exp(-seconds / 25));
}

// A model configured for a run and moved through the steps, each after its delay.
struct ScriptedRun
{
    // Declared before model because members are built in declaration order and the model's
    // initializer reads clock.function().
    ManualClock clock;
    RunProgressViewModel model{clock.function()};

    // configure stamps the start at the clock's current time, then each step advances the clock
    // before its update; every update carries the same diagnostics, no process id and no full
    // failure text.
    explicit ScriptedRun(const QList<Step> &steps, const QList<BuildDiagnostic> &diagnostics = {})
    {
        model.configure(configuration());
        for (const Step &step : steps) {
            clock.advance(step.seconds);
            model.update(step.activity, std::nullopt, diagnostics, std::nullopt);
        }
    }
};

// Shared failure whose message, "Build failed with 1 error", also shows up as expected subtitle
// text when no errors are counted.
const RunnerActivity buildFailure
        = RunnerActivity::failed(QStringLiteral("Build failed with 1 error"));

} // namespace

class TestRunProgressViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newModelWaitsToStart();
    void progressFraction_data();
    void progressFraction();
    void stageStatesAndTitle_data();
    void stageStatesAndTitle();
    void subtitle_data();
    void subtitle();
    void failureSubtitle_data();
    void failureSubtitle();
    void elapsedText_data();
    void elapsedText();
    void filteredDiagnostics_data();
    void filteredDiagnostics();
    void sameActivityOnlyTakesTheProcess();
    void anotherFailureMessageIsANewFailure();
    void failureWithErrorsOpensTheLogOnErrors_data();
    void failureWithErrorsOpensTheLogOnErrors();
    void configureResetsThenPublishesTheActivityLast();
    void everyAssignmentNotifies();
    void fullFailureMessage_data();
    void fullFailureMessage();
};

// Before any configure the first stage is active, the start is the clock's current time and the
// symbol is "square.dashed".
void TestRunProgressViewModel::newModelWaitsToStart()
{
    ManualClock clock;
    RunProgressViewModel model(clock.function());
    QCOMPARE(model.title(), QStringLiteral("Waiting to start"));
    QCOMPARE(model.progressFraction(clock.now), 0.0);
    QCOMPARE(model.stageStates(), (States{active, pending, pending}));
    QCOMPARE(model.subtitle({}, true), QStringLiteral("Run Configuration"));
    QCOMPARE(model.destinationSymbolName(), QStringLiteral("square.dashed"));
    QCOMPARE(model.startedAt(), clock.now);
    QCOMPARE(model.elapsedText(clock.now), QStringLiteral("0:00"));
}

// The rows pin the fraction per activity: preparing 0.08, launching 0.88, running 1.0, idle 0.
// Building follows curve() timed from configure, not from the build update: building 5 s in and
// drawn 5 s later gives curve(10). A failure freezes the fraction at its value when the failure
// arrived, and so does stopping after running. Building at 4 s and running at 10 s, then stopping
// and drawing much later, stays at curve(10). A second, different failure keeps the frozen value.
void TestRunProgressViewModel::progressFraction_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<double>("drawnAfter");
    QTest::addColumn<double>("expected");
    const auto building = RunnerActivity::building();
    QTest::newRow("idle after an update back to idle")
            << QList<Step>{after(1, RunnerActivity::idle())} << 0.0 << 0.0;
    QTest::newRow("preparing") << QList<Step>{} << 5.0 << 0.08;
    QTest::newRow("building at its start") << QList<Step>{after(0, building)} << 0.0 << 0.15;
    QTest::newRow("building after 10 s") << QList<Step>{after(0, building)} << 10.0 << curve(10);
    QTest::newRow("building after 25 s") << QList<Step>{after(0, building)} << 25.0 << curve(25);
    QTest::newRow("the curve counts from the configuration, not the build")
            << QList<Step>{after(5, building)} << 5.0 << curve(10);
    QTest::newRow("launching") << QList<Step>{after(3, building),
                                              after(3, RunnerActivity::launching())}
                               << 1.0 << 0.88;
    QTest::newRow("running") << QList<Step>{after(3, building), after(3, RunnerActivity::running())}
                             << 1.0 << 1.0;
    QTest::newRow("stopping after running holds the time to launch")
            << QList<Step>{after(4, building),
                           after(6, RunnerActivity::running()),
                           after(30, RunnerActivity::stopping())}
            << 100.0 << curve(10);
    QTest::newRow("failed while building freezes the curve")
            << QList<Step>{after(0, building), after(10, buildFailure)} << 50.0 << curve(10);
    QTest::newRow("failed while launching") << QList<Step>{after(1, building),
                                                           after(1, RunnerActivity::launching()),
                                                           after(1, buildFailure)}
                                            << 9.0 << 0.88;
    QTest::newRow("failed while preparing") << QList<Step>{after(2, buildFailure)} << 9.0 << 0.08;
    QTest::newRow("failed after running")
            << QList<Step>{after(1, RunnerActivity::running()), after(1, buildFailure)} << 9.0
            << 1.0;
    QTest::newRow("failed from idle")
            << QList<Step>{after(1, RunnerActivity::idle()), after(1, buildFailure)} << 9.0 << 0.0;
    QTest::newRow("another failure keeps the frozen bar")
            << QList<Step>{after(0, building),
                           after(10, buildFailure),
                           after(10, RunnerActivity::failed(QStringLiteral("other")))}
            << 9.0 << curve(10);
}

void TestRunProgressViewModel::progressFraction()
{
    QFETCH(QList<Step>, steps);
    QFETCH(double, drawnAfter);
    QFETCH(double, expected);
    // drawnAfter is added after the last step, so it measures time since that update, not since
    // configure.
    ScriptedRun run(steps);
    run.clock.advance(drawnAfter);
    // A tolerance rather than exact equality because the expected values come from exp; the
    // message prints the actual fraction on failure.
    QVERIFY2(qAbs(run.model.progressFraction(run.clock.now) - expected) < 1e-9,
             qPrintable(QString::number(run.model.progressFraction(run.clock.now))));
}

// Titles use the fixture's scheme "SampleApp" and destination "iPhone 16". The failed stage
// depends on the path: a failure straight after configure counts as a build failure, but an
// explicit preparing update before the failure puts the failure on the first stage. Running marks
// all three stages done, while stopping leaves the last one active.
void TestRunProgressViewModel::stageStatesAndTitle_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<States>("expectedStates");
    QTest::addColumn<QString>("expectedTitle");
    const auto building = RunnerActivity::building();
    const auto launching = RunnerActivity::launching();
    QTest::newRow("idle") << QList<Step>{after(0, RunnerActivity::idle())}
                          << States{active, pending, pending} << QStringLiteral("Waiting to start");
    QTest::newRow("preparing") << QList<Step>{} << States{active, pending, pending}
                               << QStringLiteral("Preparing SampleApp");
    QTest::newRow("building") << QList<Step>{after(0, building)} << States{done, active, pending}
                              << QStringLiteral("Building SampleApp");
    QTest::newRow("launching") << QList<Step>{after(0, building), after(0, launching)}
                               << States{done, done, active}
                               << QStringLiteral("Launching on iPhone 16");
    QTest::newRow("stopping") << QList<Step>{after(0, RunnerActivity::stopping())}
                              << States{done, done, active} << QStringLiteral("Stopping");
    QTest::newRow("running") << QList<Step>{after(0, RunnerActivity::running())}
                             << States{done, done, done} << QStringLiteral("Running on iPhone 16");
    QTest::newRow("failed while preparing")
            << QList<Step>{after(0, RunnerActivity::preparing()),
                           after(0, building),
                           after(0, RunnerActivity::preparing()),
                           after(0, buildFailure)}
            << States{failed, pending, pending} << QStringLiteral("Build failed");
    QTest::newRow("failed before any stage change is a build failure")
            << QList<Step>{after(0, buildFailure)} << States{done, failed, pending}
            << QStringLiteral("Build failed");
    QTest::newRow("failed while building")
            << QList<Step>{after(0, building), after(0, buildFailure)}
            << States{done, failed, pending} << QStringLiteral("Build failed");
    QTest::newRow("failed while launching")
            << QList<Step>{after(0, building), after(0, launching), after(0, buildFailure)}
            << States{done, done, failed} << QStringLiteral("Launch failed");
}

void TestRunProgressViewModel::stageStatesAndTitle()
{
    QFETCH(QList<Step>, steps);
    QFETCH(States, expectedStates);
    QFETCH(QString, expectedTitle);
    ScriptedRun run(steps);
    QCOMPARE(run.model.stageStates(), expectedStates);
    QCOMPARE(run.model.title(), expectedTitle);
}

void TestRunProgressViewModel::subtitle_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<std::optional<qint32>>("process");
    QTest::addColumn<QList<BuildDiagnostic>>("diagnostics");
    QTest::addColumn<bool>("showsWarnings");
    QTest::addColumn<QString>("expected");
    const QList<Step> launched{after(0, RunnerActivity::building()),
                               after(12.34, RunnerActivity::launching()),
                               after(2, RunnerActivity::running())};
    const QList<BuildDiagnostic> warnings{warning(), warning(QStringLiteral("w2")), error()};
    QTest::newRow("nothing collected gives the summary")
            << QList<Step>{} << std::optional<qint32>() << QList<BuildDiagnostic>{} << true
            << QStringLiteral("Sample Debug · iPhone 16 · Debug");
    QTest::newRow("built time, warnings and process")
            << launched << std::optional<qint32>(4242) << warnings << true
            << QStringLiteral("Built in 12.3s · 2 warnings · process 4242");
    QTest::newRow("warnings hidden") << launched << std::optional<qint32>(7) << warnings << false
                                     << QStringLiteral("Built in 12.3s · process 7");
    QTest::newRow("one warning") << QList<Step>{} << std::optional<qint32>()
                                 << QList<BuildDiagnostic>{warning()} << true
                                 << QStringLiteral("1 warning");
    QTest::newRow("building straight to running has no built time")
            << QList<Step>{after(0, RunnerActivity::building()),
                           after(70, RunnerActivity::running())}
            << std::optional<qint32>(12) << QList<BuildDiagnostic>{} << true
            << QStringLiteral("process 12");
    QTest::newRow("a long build in minutes")
            << QList<Step>{after(0, RunnerActivity::building()),
                           after(125.6, RunnerActivity::launching())}
            << std::optional<qint32>() << QList<BuildDiagnostic>{} << true
            << QStringLiteral("Built in 2m 6s");
}

void TestRunProgressViewModel::subtitle()
{
    QFETCH(QList<Step>, steps);
    QFETCH(std::optional<qint32>, process);
    QFETCH(QList<BuildDiagnostic>, diagnostics);
    QFETCH(bool, showsWarnings);
    QFETCH(QString, expected);
    ScriptedRun run(steps);
    // Resending the current activity changes only the process id, and the diagnostics go to
    // subtitle directly rather than through the update.
    run.model.update(run.model.activity(), process, {}, std::nullopt);
    QCOMPARE(run.model.subtitle(diagnostics, showsWarnings), expected);
}

// Without errors the subtitle is the failure's own message, or a fixed sentence when the run never
// failed. With errors it counts them against the scheme, or against the configuration name when
// the scheme is empty; the full text passed to update never shows here.
void TestRunProgressViewModel::failureSubtitle_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QList<BuildDiagnostic>>("diagnostics");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no errors: the failure's own message")
            << QStringLiteral("SampleApp") << true << QList<BuildDiagnostic>{warning()}
            << QStringLiteral("Build failed with 1 error");
    QTest::newRow("no errors, not failed")
            << QStringLiteral("SampleApp") << false << QList<BuildDiagnostic>{}
            << QStringLiteral("The run did not complete.");
    QTest::newRow("one error") << QStringLiteral("SampleApp") << true
                               << QList<BuildDiagnostic>{error(), warning()}
                               << QStringLiteral("1 error in SampleApp · nothing was launched");
    QTest::newRow("errors without a scheme name the configuration")
            << QString() << true << QList<BuildDiagnostic>{error(), error(QStringLiteral("e2"))}
            << QStringLiteral("2 errors in Sample Debug · nothing was launched");
}

void TestRunProgressViewModel::failureSubtitle()
{
    QFETCH(QString, scheme);
    QFETCH(bool, fails);
    QFETCH(QList<BuildDiagnostic>, diagnostics);
    QFETCH(QString, expected);
    ManualClock clock;
    RunProgressViewModel model(clock.function());
    model.configure(configuration(QStringLiteral("Sample Debug"), scheme));
    if (fails)
        model.update(buildFailure, std::nullopt, {}, QStringLiteral("the full text"));
    QCOMPARE(model.failureSubtitle(diagnostics), expected);
}

// Shown as minutes:seconds, truncated, with no hours (75:03), and a time before the start clamps
// to 0:00. Running or a failure stops the clock at that update, so 42 s then 600 s more still
// reads 0:42.
void TestRunProgressViewModel::elapsedText_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<double>("drawnAfter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("at the start") << QList<Step>{} << 0.0 << QStringLiteral("0:00");
    QTest::newRow("cut to whole seconds") << QList<Step>{} << 59.9 << QStringLiteral("0:59");
    QTest::newRow("minutes and seconds") << QList<Step>{} << 75.0 << QStringLiteral("1:15");
    QTest::newRow("no hours") << QList<Step>{} << 75 * 60 + 3.0 << QStringLiteral("75:03");
    QTest::newRow("a date before the start") << QList<Step>{} << -30.0 << QStringLiteral("0:00");
    QTest::newRow("running stops the clock")
            << QList<Step>{after(42, RunnerActivity::running())} << 600.0 << QStringLiteral("0:42");
    QTest::newRow("a failure stops the clock")
            << QList<Step>{after(61, buildFailure)} << 600.0 << QStringLiteral("1:01");
}

void TestRunProgressViewModel::elapsedText()
{
    QFETCH(QList<Step>, steps);
    QFETCH(double, drawnAfter);
    QFETCH(QString, expected);
    ScriptedRun run(steps);
    run.clock.advance(drawnAfter);
    QCOMPARE(run.model.elapsedText(run.clock.now), expected);
}

// A given filter overrides the model's own, and the kept diagnostics stay in list order.
void TestRunProgressViewModel::filteredDiagnostics_data()
{
    QTest::addColumn<std::optional<RunLogFilter>>("given");
    QTest::addColumn<RunLogFilter>("modelFilter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all keeps the order") << std::optional<RunLogFilter>() << RunLogFilter::all
                                         << QStringList{u"w1"_qs, u"e1"_qs, u"w2"_qs, u"e2"_qs};
    QTest::newRow("the model's warnings") << std::optional<RunLogFilter>() << RunLogFilter::warnings
                                          << QStringList{u"w1"_qs, u"w2"_qs};
    QTest::newRow("the given filter wins")
            << std::optional(RunLogFilter::errors) << RunLogFilter::warnings
            << QStringList{u"e1"_qs, u"e2"_qs};
}

void TestRunProgressViewModel::filteredDiagnostics()
{
    QFETCH(std::optional<RunLogFilter>, given);
    QFETCH(RunLogFilter, modelFilter);
    QFETCH(QStringList, expected);
    // Default-constructed with no clock; filtering reads no time.
    RunProgressViewModel model;
    model.setLogFilter(modelFilter);
    const QList<BuildDiagnostic> list{
            warning(u"w1"_qs), error(u"e1"_qs), warning(u"w2"_qs), error(u"e2"_qs)};
    QStringList messages;
    for (const BuildDiagnostic &diagnostic : model.filteredDiagnostics(list, given))
        messages.append(diagnostic.message);
    QCOMPARE(messages, expected);
}

// Repeating the current activity emits no activityChanged and leaves the stages and finish time
// alone, even with an error in the diagnostics, but a new process id is still taken and notified.
void TestRunProgressViewModel::sameActivityOnlyTakesTheProcess()
{
    ScriptedRun run({after(1, RunnerActivity::building())});
    QSignalSpy activity(&run.model, &RunProgressViewModel::activityChanged);
    QSignalSpy process(&run.model, &RunProgressViewModel::processIdentifierChanged);
    run.clock.advance(5);
    run.model.update(RunnerActivity::building(), 99, {error()}, std::nullopt);
    QCOMPARE(activity.count(), 0);
    QCOMPARE(process.count(), 1);
    QCOMPARE(run.model.processIdentifier(), 99);
    // No process given keeps the last one.
    run.model.update(RunnerActivity::building(), std::nullopt, {}, std::nullopt);
    QCOMPARE(run.model.processIdentifier(), 99);
    QCOMPARE(run.model.stageStates(), (States{done, active, pending}));
    QVERIFY(!run.model.finishedAt());
}

// The same failure again is ignored entirely: finish time, full text and the expanded flag all
// stay. A failure with another message counts as new. It moves the finish time to now, takes the
// message as full text when none is given and collapses the full error, but the fraction stays
// frozen at the first failure's value.
void TestRunProgressViewModel::anotherFailureMessageIsANewFailure()
{
    ScriptedRun run({after(0, RunnerActivity::building())});
    run.clock.advance(10);
    run.model.update(buildFailure, std::nullopt, {}, QStringLiteral("first full text"));
    const QDateTime firstEnd = *run.model.finishedAt();
    const double frozen = run.model.progressFraction(run.clock.now);
    run.model.setFullErrorExpanded(true);

    run.clock.advance(3);
    run.model.update(buildFailure, std::nullopt, {}, QStringLiteral("ignored: same failure"));
    QCOMPARE(run.model.finishedAt(), firstEnd);
    QCOMPARE(run.model.fullFailureMessage(), QStringLiteral("first full text"));
    QVERIFY(run.model.isFullErrorExpanded());

    run.model.update(
            RunnerActivity::failed(QStringLiteral("other")), std::nullopt, {}, std::nullopt);
    QCOMPARE(run.model.finishedAt(), run.clock.now);
    // Without a full text, the failure's own message stands in.
    QCOMPARE(run.model.fullFailureMessage(), QStringLiteral("other"));
    QVERIFY(!run.model.isFullErrorExpanded());
    QCOMPARE(run.model.progressFraction(run.clock.now), frozen);
}

// Opening and then closing the log leaves it closed by the user; a failure whose diagnostics
// include an error reopens it on the errors filter, and anything else leaves both choices alone.
void TestRunProgressViewModel::failureWithErrorsOpensTheLogOnErrors_data()
{
    QTest::addColumn<QList<BuildDiagnostic>>("diagnostics");
    QTest::addColumn<bool>("expectedExpanded");
    QTest::addColumn<RunLogFilter>("expectedFilter");
    QTest::newRow("with an error, although the user closed it")
            << QList<BuildDiagnostic>{warning(), error()} << true << RunLogFilter::errors;
    QTest::newRow("warnings only leave the user's choice")
            << QList<BuildDiagnostic>{warning()} << false << RunLogFilter::warnings;
    QTest::newRow("nothing found leaves the user's choice")
            << QList<BuildDiagnostic>{} << false << RunLogFilter::warnings;
}

void TestRunProgressViewModel::failureWithErrorsOpensTheLogOnErrors()
{
    QFETCH(QList<BuildDiagnostic>, diagnostics);
    QFETCH(bool, expectedExpanded);
    QFETCH(RunLogFilter, expectedFilter);
    ScriptedRun run({after(1, RunnerActivity::building())});
    run.model.setLogExpanded(true);
    run.model.setLogFilter(RunLogFilter::warnings);
    run.model.setLogExpanded(false);
    // The failure update carries the diagnostics, so the opening is decided on this call and not
    // when the log is drawn.
    run.model.update(buildFailure, std::nullopt, diagnostics, std::nullopt);
    QCOMPARE(run.model.isLogExpanded(), expectedExpanded);
    QCOMPARE(run.model.logFilter(), expectedFilter);
}

// The setup leaves every field set: a launch failure with an error opens the log, and the test
// adds process 321 and an expanded full error. configure must clear them all and signal the
// activity last and only once. Then anyone reacting to the activity reads a fully reset model,
// with a start time equal to the clock's current time.
void TestRunProgressViewModel::configureResetsThenPublishesTheActivityLast()
{
    ScriptedRun run({after(1, RunnerActivity::building()),
                     after(1, RunnerActivity::launching()),
                     after(1, buildFailure)},
                    {error()});
    run.model.update(buildFailure, 321, {}, std::nullopt);
    run.model.setFullErrorExpanded(true);
    QVERIFY(run.model.isLogExpanded());

    QStringList seen;
    const QList<QMetaObject::Connection> recorders{
            connect(&run.model,
                    &RunProgressViewModel::configurationNameChanged,
                    this,
                    [&] { seen.append(u"name"_qs); }),
            connect(&run.model,
                    &RunProgressViewModel::startedAtChanged,
                    this,
                    [&] { seen.append(u"started"_qs); }),
            connect(&run.model,
                    &RunProgressViewModel::isLogExpandedChanged,
                    this,
                    [&] { seen.append(u"logExpanded"_qs); }),
            connect(&run.model, &RunProgressViewModel::activityChanged, this, [&] {
                seen.append(u"activity"_qs);
                // What an observer of the activity reads: every field already reset.
                QCOMPARE(run.model.processIdentifier(), std::nullopt);
                QCOMPARE(run.model.fullFailureMessage(), std::nullopt);
                QVERIFY(!run.model.isLogExpanded());
                QCOMPARE(run.model.logFilter(), RunLogFilter::all);
                QVERIFY(!run.model.isFullErrorExpanded());
                QCOMPARE(run.model.startedAt(), run.clock.now);
            })};
    // Moving the clock 30 s first proves configure stamps a fresh start rather than keeping the
    // old one.
    run.clock.advance(30);
    RunnerConfiguration mac = configuration(QStringLiteral("Mac"), QStringLiteral("MacApp"));
    mac.destination.name = QStringLiteral("My Mac");
    mac.destination.platform = QStringLiteral("macOS");
    run.model.configure(mac);
    QCOMPARE(seen.last(), u"activity"_qs);
    QCOMPARE(seen.count(u"activity"_qs), 1);
    QCOMPARE(run.model.activity(), RunnerActivity::preparing());
    // The macOS destination picks "laptopcomputer"; after configure the activity is preparing, the
    // last active stage is 1 and both finish times are cleared.
    QCOMPARE(run.model.destinationSymbolName(), QStringLiteral("laptopcomputer"));
    QCOMPARE(run.model.lastActiveStage(), 1);
    QVERIFY(!run.model.finishedAt());
    QVERIFY(!run.model.buildFinishedAt());
    QCOMPARE(run.model.title(), QStringLiteral("Preparing MacApp"));
    QCOMPARE(run.model.configurationSummary(), QStringLiteral("Mac · My Mac · Debug"));
}

// The setters notify on every call, even without a change: two identical setLogExpanded(false)
// calls give two signals, and setting the default filter still gives one.
void TestRunProgressViewModel::everyAssignmentNotifies()
{
    RunProgressViewModel model;
    QSignalSpy expanded(&model, &RunProgressViewModel::isLogExpandedChanged);
    QSignalSpy filter(&model, &RunProgressViewModel::logFilterChanged);
    model.setLogExpanded(false);
    model.setLogExpanded(false);
    model.setLogFilter(RunLogFilter::all);
    QCOMPARE(expanded.count(), 2);
    QCOMPARE(filter.count(), 1);
}

// Only a failure with a non-empty full text counts. An empty full text gives false even though
// buildFailure's message is not empty, and a non-failed activity gives false even with text.
void TestRunProgressViewModel::fullFailureMessage_data()
{
    QTest::addColumn<RunnerActivity>("activity");
    QTest::addColumn<std::optional<QString>>("fullText");
    QTest::addColumn<bool>("expected");
    QTest::newRow("failed with a full text")
            << buildFailure << std::optional<QString>(u"long text"_qs) << true;
    QTest::newRow("failed with an empty full text")
            << buildFailure << std::optional<QString>(QString()) << false;
    QTest::newRow("failed with an empty message and no text")
            << RunnerActivity::failed(QString()) << std::optional<QString>() << false;
    QTest::newRow("not failed") << RunnerActivity::running() << std::optional<QString>(u"text"_qs)
                                << false;
}

void TestRunProgressViewModel::fullFailureMessage()
{
    QFETCH(RunnerActivity, activity);
    QFETCH(std::optional<QString>, fullText);
    QFETCH(bool, expected);
    RunProgressViewModel model;
    model.configure(configuration());
    model.update(activity, std::nullopt, {}, fullText);
    QCOMPARE(model.hasFullFailureMessage(), expected);
}

// Registers the class with the shared test main so it runs with the other suites.
QS_REGISTER_TEST(TestRunProgressViewModel);
#include "tst_RunProgressViewModel.moc"
