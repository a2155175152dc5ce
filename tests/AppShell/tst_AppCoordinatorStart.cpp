/*
 * Tests that build an AppCoordinator over an AppShellFixture and check how its pieces come up and
 * go down. Construction alone builds nothing but the run-progress panels, and only when that
 * router is read. start() opens the socket server, the shortcut listeners, the menu bar and the
 * status item, and decides on onboarding. Windows come from a replaceable builder table and are
 * built once. Subscriptions, the Dock-presence preference, stop(), a second copy and functions
 * that outlive the coordinator are checked through the fixture's recorded window events, presence
 * requests and system log.
 */
#include "App/ApplicationMenuBar.h"
#include "App/KeyboardShortcutController.h"
#include "App/RunProgressPresentationCoordinator.h"
#include "App/RunnerMenuController.h"
#include "App/StatusItemController.h"
#include "AppShellFixture.h"
#include "Commands/QuillstemCommandServer.h"
#include "Services/ConfigurationStore.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "ViewModels/Settings/RunHistorySettingsModel.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace ConfigurationFixtures;

// The addColumn and QFETCH calls in the activity test need this type registered with the meta-type
// system, or that data-driven test cannot store or fetch the column.
Q_DECLARE_METATYPE(std::optional<RunnerActivity::Kind>)

namespace {

// Saves configurations into the application folder before a coordinator reads it.
void saveConfigurations(const AppPaths &paths, const QList<RunnerConfiguration> &configurations)
{
    // The store is built on the same AppPaths the coordinator is given later, so whatever it
    // writes is what the coordinator reads; an empty list writes nothing.
    ConfigurationStore store(paths);
    for (const RunnerConfiguration &configuration : configurations)
        store.save(configuration, true);
}

// Parent folders are created first so the open succeeds in a fresh temporary folder; a failed
// QVERIFY returns only from this helper, and the calling test goes on after the failure is
// recorded.
void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

// QTest runs each private slot as its own test, and a slot with a _data twin runs once per row.
// Each test makes its own fixture, so no state carries over between them.
class TestAppCoordinatorStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void constructionBuildsNothingOnDemand();
    void startOpensTheChannelsAndOffersOnboarding();
    void windowsWithoutABuilderStayInert();
    void replacingOneWindowKeepsTheOthers();
    void subscriptionsDeliverTheCurrentStateAtOnce();
    void logTextAloneRefreshesEverything();
    void stateOfTheRouterPresentedOperationOnly();
    void aNewOperationNeverHearsTheLastOnesActivity_data();
    void aNewOperationNeverHearsTheLastOnesActivity();
    void onboardingDecision_data();
    void onboardingDecision();
    void dockPresenceFollowsThePreference();
    void refusedDockPresenceCorrectsThePreference();
    void equalValuesApplyOnce();
    void stopClosesTheSocketAndTheShortcuts();
    void secondCopyRunsWithoutTheSocket();
    void functionsHandedOutOutliveTheCoordinatorHarmlessly();
    void interruptedHistoryIsRecoveredWhenTheRunCoordinatorIsBuilt();
};

void TestAppCoordinatorStart::constructionBuildsNothingOnDemand()
{
    AppShellFixture fixture;
    AppCoordinator *coordinator = fixture.make();
    QVERIFY(fixture.windows->built.isEmpty());
    QVERIFY(!coordinator->statusItemController());
    QVERIFY(!coordinator->applicationMenuBar());
    QVERIFY(!QFileInfo::exists(fixture.socketPath()));
    QVERIFY(fixture.windows->events->isEmpty());
    // The helper URL is derived from the fixture's folder, so no real bundle needs to exist for
    // this to hold.
    QCOMPARE(coordinator->bundledCommandLineToolURL(),
             QUrl::fromLocalFile(fixture.folder.filePath(
                     QStringLiteral("Quillstem.app/Contents/Helpers/quillstem"))));

    // Reading the router builds both panels, the interactive one first; neither is shown.
    coordinator->runProgressPresentationCoordinator();
    // The order is asserted because both panels are built when the router is first read,
    // interactive before command-line.
    QCOMPARE(fixture.windows->built, (QStringList{"interactive", "commandLine"}));
    QVERIFY(fixture.windows->events->isEmpty());
}

void TestAppCoordinatorStart::startOpensTheChannelsAndOffersOnboarding()
{
    AppShellFixture fixture;
    AppCoordinator *coordinator = fixture.started();
    QVERIFY(coordinator->commandServer()->isListening());
    QVERIFY(QFileInfo(fixture.socketPath()).exists());
    // Two shortcut listener tasks run after start; stopClosesTheSocketAndTheShortcuts checks that
    // stop() brings this to zero.
    QCOMPARE(coordinator->keyboardShortcutController()->listenerTaskCount(), 2);
    QVERIFY(coordinator->applicationMenuBar()->menuBar());
    QVERIFY(coordinator->statusItemController());
    // A fresh fixture has no saved configurations and no completed onboarding, which matches the
    // "first launch" row of onboardingDecision, so the onboarding window is shown.
    QCOMPARE(*fixture.windows->events, QStringList{"onboarding shown"});
    // Of the windows, only the two panels and onboarding exist yet.
    QCOMPARE(fixture.windows->built, (QStringList{"interactive", "commandLine", "onboarding"}));

    // A window is built once and kept: showing it again shows the same one.
    coordinator->showSettingsWindow();
    coordinator->showSettingsWindow();
    // The builder ran once, yet both calls were recorded as shown, so the coordinator keeps the
    // built window and reshows it.
    QCOMPARE(fixture.windows->built.count(QStringLiteral("settings")), 1);
    QCOMPARE(fixture.windows->eventsStartingWith("settings shown").size(), 2);
}

void TestAppCoordinatorStart::windowsWithoutABuilderStayInert()
{
    // A table with no windows at all: every action that would show one does nothing.
    AppShellFixture fixture;
    AppEnvironment environment = fixture.environment();
    // An empty table replaces every builder, so each window lookup has nothing to build from.
    environment.windows = AppWindowTable();
    fixture.coordinator = std::make_unique<AppCoordinator>(
            &fixture.preferences, fixture.presence.controller(), environment);
    AppCoordinator *coordinator = fixture.coordinator.get();
    AppShellFixture::start(coordinator, true);
    // With no builder the lookup yields null rather than failing.
    QVERIFY(!coordinator->window(AppWindows::onboarding));
    coordinator->showConfigurationWindow();
    coordinator->showSettingsWindow();
    coordinator->showLogWindow();
    coordinator->replayOnboarding();
    QVERIFY(fixture.windows->built.isEmpty());

    // Runs still go on without progress panels.
    const RunnerConfiguration app = configuration("App");
    coordinator->configurationStore()->save(app, true);
    RunCoordinator *run = coordinator->runCoordinator();
    QVERIFY(run->start(app,
                       RunnerWorkflowKind::build,
                       ExecutionMode::run,
                       RunnerOperationOrigin::interactive,
                       false));
    // Runs finish asynchronously, so the test polls until the activity is no longer busy.
    QVERIFY(QuillstemTest::waitUntil([&] { return !run->activity().isBusy(); }));
    // The fixture's build service succeeds unless a test sets an error result, so the run
    // completes as succeeded even with no panels.
    QCOMPARE(run->lastCompletion()->outcome, RunnerOperationOutcome::succeeded);
}

void TestAppCoordinatorStart::replacingOneWindowKeepsTheOthers()
{
    AppShellFixture fixture;
    AppEnvironment environment = fixture.environment();
    int builds = 0;
    environment.windows.set(
            AppWindows::log, [&builds, events = fixture.windows->events](const WindowContext &) {
                ++builds;
                return std::make_shared<RecordingWindow>(QStringLiteral("replaced log"), events);
            });
    fixture.coordinator = std::make_unique<AppCoordinator>(
            &fixture.preferences, fixture.presence.controller(), environment);
    fixture.coordinator->showLogWindow();
    fixture.coordinator->showLogWindow();
    fixture.coordinator->showSettingsWindow();
    QCOMPARE(*fixture.windows->events,
             (QStringList{"replaced log shown", "replaced log shown", "settings shown"}));
    // Two shows and one build: the replaced builder is still called only once, like the default
    // ones.
    QCOMPARE(builds, 1);
}

void TestAppCoordinatorStart::subscriptionsDeliverTheCurrentStateAtOnce()
{
    AppShellFixture fixture;
    const RunnerConfiguration app = configuration("App");
    saveConfigurations(fixture.paths(), {app});
    // A last-run log file present before start is what makes the menu report a log right away.
    writeFile(fixture.paths().lastRunLogFile(), "previous run\n");

    AppCoordinator *coordinator = fixture.started();
    StatusItemController *status = coordinator->statusItemController();
    QVERIFY(status->hasActiveConfiguration());
    QVERIFY(status->activeConfigurationIsRunnable());
    QCOMPARE(status->buttonPresentation().accessibilityDescription,
             QStringLiteral("Run active configuration"));
    QVERIFY(status->menuController()->hasLog());
    QCOMPARE(status->menuController()->configurations().size(), 1);
    QVERIFY(!coordinator->runHistorySettings()->isRunActive());
    // The Dock presence was applied from the preference (false: accessory).
    QCOMPARE(*fixture.presence.requests, QList<ActivationPolicy>{ActivationPolicy::accessory});

    // Every change arrives synchronously, inside the change.
    coordinator->configurationStore()->removeConfiguration(app.id);
    // No wait is needed: the removal reaches the status item before the call returns.
    QVERIFY(!status->hasActiveConfiguration());
    QCOMPARE(status->buttonPresentation().toolTip,
             QStringLiteral("Quillstem \u2014 Set Up a Project"));
}

void TestAppCoordinatorStart::logTextAloneRefreshesEverything()
{
    AppShellFixture fixture;
    const RunnerConfiguration app = configuration("App");
    saveConfigurations(fixture.paths(), {app});
    // holds keeps the fixture's build pending, so the run stays in building until forceStop
    // releases it.
    fixture.build->holds = true;
    AppCoordinator *coordinator = fixture.started();
    RunCoordinator *run = coordinator->runCoordinator();

    QVERIFY(run->start(app,
                       RunnerWorkflowKind::run,
                       ExecutionMode::run,
                       RunnerOperationOrigin::interactive,
                       false));
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return run->activity() == RunnerActivity::building(); }));
    QVERIFY(coordinator->runHistorySettings()->isRunActive());
    // The count taken here is the baseline for proving that one log append adds one update.
    const qsizetype updates = fixture.windows->eventsStartingWith("interactive update").size();
    QVERIFY(updates > 0);

    // Only the log text changes; the panel still receives a full update carrying the current
    // activity, building.
    coordinator->logStore()->append(u"one more line\n");
    QCOMPARE(fixture.windows->eventsStartingWith("interactive update").size(), updates + 1);
    QCOMPARE(fixture.windows->events->constLast(), QStringLiteral("interactive update building"));
    QVERIFY(coordinator->statusItemController()->menuController()->hasLog());

    // forceStop ends the held build; the run history must then report no active run.
    run->forceStop();
    QVERIFY(QuillstemTest::waitUntil([&] { return !run->activity().isBusy(); }));
    QVERIFY(!coordinator->runHistorySettings()->isRunActive());
}

void TestAppCoordinatorStart::stateOfTheRouterPresentedOperationOnly()
{
    AppShellFixture fixture;
    const RunnerConfiguration app = configuration("App");
    saveConfigurations(fixture.paths(), {app});
    AppCoordinator *coordinator = fixture.started();
    RunCoordinator *run = coordinator->runCoordinator();

    // An operation started through the socket goes to the command-line panel, after the other
    // panel was dismissed.
    fixture.build->holds = true;
    const auto started = run->start(app,
                                    RunnerWorkflowKind::build,
                                    ExecutionMode::run,
                                    RunnerOperationOrigin::commandLine,
                                    true);
    QVERIFY(started);
    // The id is formatted without braces to match how the present event names the operation.
    const QString id = started->toString(QUuid::WithoutBraces);
    QCOMPARE(fixture.windows->events->mid(0, 2),
             (QStringList{"interactive dismiss", "commandLine present " + id}));
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return run->activity() == RunnerActivity::building(); }));
    // While the command-line panel is presented, activity updates go only to it.
    QVERIFY(fixture.windows->eventsStartingWith("interactive update").isEmpty());
    QVERIFY(!fixture.windows->eventsStartingWith("commandLine update building").isEmpty());
    run->forceStop();
    QVERIFY(QuillstemTest::waitUntil([&] { return !run->activity().isBusy(); }));

    // With no current operation, a change reaches no panel.
    fixture.windows->events->clear();
    coordinator->logStore()->append(u"after the end\n");
    QVERIFY(fixture.windows->events->isEmpty());
}

void TestAppCoordinatorStart::aNewOperationNeverHearsTheLastOnesActivity_data()
{
    // Rows cover a first run, a run after a forced stop (idle) and a run after a failure, so the
    // new run starts with each possible leftover activity.
    QTest::addColumn<std::optional<RunnerActivity::Kind>>("before");
    QTest::newRow("first operation") << std::optional<RunnerActivity::Kind>();
    QTest::newRow("after a stop") << std::optional(RunnerActivity::Kind::idle);
    QTest::newRow("after a failure") << std::optional(RunnerActivity::Kind::failed);
}

// A new operation is published, and its log begun, while the activity still says how the last
// one ended: a panel told so would close the new run at once, or show the old failure.
void TestAppCoordinatorStart::aNewOperationNeverHearsTheLastOnesActivity()
{
    QFETCH(std::optional<RunnerActivity::Kind>, before);
    AppShellFixture fixture;
    const RunnerConfiguration app = configuration("App");
    saveConfigurations(fixture.paths(), {app});
    AppCoordinator *coordinator = fixture.started();
    RunCoordinator *run = coordinator->runCoordinator();
    const auto start = [&] {
        return run->start(app,
                          RunnerWorkflowKind::run,
                          ExecutionMode::run,
                          RunnerOperationOrigin::interactive,
                          false);
    };
    if (before) {
        // Only the idle row holds the build so that forceStop can end it; the failed row instead
        // lets the error result end the run on its own.
        fixture.build->holds = *before == RunnerActivity::Kind::idle;
        if (*before == RunnerActivity::Kind::failed)
            fixture.build->result = std::unexpected(BuildServiceError::malformedBuildSettings());
        QVERIFY(start());
        if (fixture.build->holds)
            run->forceStop();
        // Waits until the leftover activity is the one this row wants before the new run starts.
        QVERIFY(QuillstemTest::waitUntil([&] { return run->activity().kind() == *before; }));
        // Restores a successful result so the second run builds normally.
        fixture.build->result = sampleProduct();
    }

    // Clearing the events leaves only what the new operation's panel receives.
    fixture.windows->events->clear();
    fixture.build->holds = true;
    const auto started = start();
    QVERIFY(started);
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return run->activity() == RunnerActivity::building(); }));
    const QStringList updates = fixture.windows->eventsStartingWith("interactive update");
    QVERIFY(!updates.isEmpty());
    // Any idle or failed update here would be the previous run's end reaching the new panel; the
    // full event log is printed on failure.
    for (const QString &update : updates) {
        QVERIFY2(update == QLatin1String("interactive update preparing")
                         || update == QLatin1String("interactive update building"),
                 qPrintable(fixture.windows->events->join(u'\n')));
    }
    QVERIFY(!fixture.windows->events->contains(QStringLiteral("interactive dismiss")));

    // The end of the operation still reaches its panel while it is the current one.
    run->forceStop();
    QVERIFY(QuillstemTest::waitUntil([&] { return !run->activity().isBusy(); }));
    // The last event must be the new run's own idle, showing that its end still reaches its panel.
    QCOMPARE(fixture.windows->events->constLast(), QStringLiteral("interactive update idle"));
}

void TestAppCoordinatorStart::onboardingDecision_data()
{
    // completed and configurationsSaved set the starting state, offered is passed to started(),
    // and the last two columns are the expected window and the expected persisted flag.
    QTest::addColumn<bool>("completed");
    QTest::addColumn<bool>("configurationsSaved");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("windowOpens");
    QTest::addColumn<bool>("completedAfter");

    QTest::newRow("first launch") << false << false << true << true << false;
    // Saved configurations with onboarding not completed mean an earlier setup: no window is
    // shown, yet the flag is marked completed.
    QTest::newRow("set up by an older version") << false << true << true << false << true;
    QTest::newRow("completed") << true << false << true << false << true;
    // When onboarding is not offered nothing is shown or marked, whether or not configurations
    // exist.
    QTest::newRow("command-line launch, nothing set up")
            << false << false << false << false << false;
    QTest::newRow("command-line launch, configurations saved")
            << false << true << false << false << false;
}

void TestAppCoordinatorStart::onboardingDecision()
{
    QFETCH(bool, completed);
    QFETCH(bool, configurationsSaved);
    QFETCH(bool, offered);
    QFETCH(bool, windowOpens);
    QFETCH(bool, completedAfter);

    AppShellFixture fixture;
    if (completed)
        fixture.preferences.markOnboardingCompleted();
    if (configurationsSaved)
        saveConfigurations(fixture.paths(), {configuration("App")});
    fixture.started(offered);
    QCOMPARE(fixture.windows->events->contains(QStringLiteral("onboarding shown")), windowOpens);
    QCOMPARE(fixture.preferences.hasCompletedOnboarding(), completedAfter);
    // The flag must also be written to the defaults store, not just held in memory.
    QCOMPARE(fixture.defaults.contains(QStringLiteral("onboarding.hasCompleted")), completedAfter);
}

void TestAppCoordinatorStart::dockPresenceFollowsThePreference()
{
    AppShellFixture fixture;
    *fixture.presence.policy = ActivationPolicy::accessory;
    fixture.started();
    // Already accessory: nothing asked.
    QVERIFY(fixture.presence.requests->isEmpty());
    // Changing the preference takes effect at once: one regular request, the policy changes, and
    // nothing is logged.
    fixture.preferences.setShowsDockIcon(true);
    QCOMPARE(*fixture.presence.requests, QList<ActivationPolicy>{ActivationPolicy::regular});
    QCOMPARE(*fixture.presence.policy, ActivationPolicy::regular);
    QVERIFY(fixture.systemLog.isEmpty());
}

void TestAppCoordinatorStart::refusedDockPresenceCorrectsThePreference()
{
    AppShellFixture fixture;
    fixture.preferences.setShowsDockIcon(true);
    *fixture.presence.policy = ActivationPolicy::accessory;
    // The presence controller will refuse regular, so the request at start fails.
    fixture.presence.refused->append(ActivationPolicy::regular);
    fixture.started();
    QCOMPARE(*fixture.presence.requests, QList<ActivationPolicy>{ActivationPolicy::regular});
    // After the refusal the coordinator sets the preference back to false, persists it as "false",
    // and logs one line.
    QVERIFY(!fixture.preferences.showsDockIcon());
    QCOMPARE(fixture.defaults.value(QStringLiteral("settings.showsDockIcon")).toString(),
             QStringLiteral("false"));
    QCOMPARE(fixture.systemLog, QStringList{"Quillstem could not update its Dock presence."});
}

void TestAppCoordinatorStart::equalValuesApplyOnce()
{
    AppShellFixture fixture;
    fixture.started();
    const qsizetype before = fixture.presence.requests->size();
    // The first emission differs from the value applied at start and is requested; the second
    // equals it and is dropped, so the count rises by one.
    Q_EMIT fixture.preferences.showsDockIconChanged(true);
    Q_EMIT fixture.preferences.showsDockIconChanged(true);
    QCOMPARE(fixture.presence.requests->size(), before + 1);
}

void TestAppCoordinatorStart::stopClosesTheSocketAndTheShortcuts()
{
    AppShellFixture fixture;
    AppCoordinator *coordinator = fixture.started();
    QVERIFY(QFileInfo::exists(fixture.socketPath()));
    // stop() removes the socket file, stops the server and ends both shortcut listeners.
    coordinator->stop();
    QVERIFY(!QFileInfo::exists(fixture.socketPath()));
    QVERIFY(!coordinator->commandServer()->isListening());
    QCOMPARE(coordinator->keyboardShortcutController()->listenerTaskCount(), 0);
    // Nothing is unsubscribed or hidden.
    coordinator->configurationStore()->save(configuration("App"), true);
    QVERIFY(coordinator->statusItemController()->hasActiveConfiguration());
}

void TestAppCoordinatorStart::secondCopyRunsWithoutTheSocket()
{
    AppShellFixture first;
    first.started();
    AppShellFixture second;
    AppEnvironment environment = second.environment();
    // The second copy is pointed at the first copy's live socket, so its command server cannot
    // start.
    environment.processEnvironment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"),
                                          first.socketPath());
    second.coordinator = std::make_unique<AppCoordinator>(
            &second.preferences, second.presence.controller(), environment);
    AppShellFixture::start(second.coordinator.get(), true);

    // Exactly one log line: the fixed prefix followed by a non-empty reason; the rest of the app
    // still starts, including onboarding.
    QCOMPARE(second.systemLog.size(), 1);
    QVERIFY2(second.systemLog.constFirst().startsWith(
                     QStringLiteral("Quillstem command server unavailable: ")),
             qPrintable(second.systemLog.constFirst()));
    QVERIFY(second.systemLog.constFirst().size()
            > QStringLiteral("Quillstem command server unavailable: ").size());
    QVERIFY(second.coordinator->statusItemController());
    QCOMPARE(second.coordinator->keyboardShortcutController()->listenerTaskCount(), 2);
    QCOMPARE(*second.windows->events, QStringList{"onboarding shown"});

    // Stopping the second copy leaves the first one's socket alone.
    second.coordinator->stop();
    QVERIFY(QFileInfo::exists(first.socketPath()));
}

void TestAppCoordinatorStart::functionsHandedOutOutliveTheCoordinatorHarmlessly()
{
    AppShellFixture fixture;
    fixture.preferences.setRunProgressPresentation(RunProgressPresentation::never);
    AppCoordinator *coordinator = fixture.started();
    coordinator->showSettingsWindow();
    QVERIFY(fixture.windows->context);
    // The context is copied so it can be used after the coordinator that handed it out is
    // destroyed.
    const WindowContext context = *fixture.windows->context;
    QCOMPARE(context.presentationPreference(), RunProgressPresentation::never);
    QVERIFY(context.actions);

    fixture.coordinator.reset();
    // Once the coordinator is gone, the preference function falls back to always instead of the
    // stored never, and actions tests false.
    QCOMPARE(context.presentationPreference(), RunProgressPresentation::always);
    QVERIFY(!context.actions);
    // Actions do nothing.
    fixture.windows->events->clear();
    // Every call below must be a no-op: no window events and no revealed paths.
    context.actions.call(&AppActions::stopRun);
    context.actions.call(&AppActions::revealLog);
    context.actions.call(&AppActions::replayOnboarding);
    context.actions.call(&AppActions::showSettingsWindow);
    context.actions.call(&AppActions::startInteractiveRun, configuration("App"));
    context.settings.replayOnboardingAction();
    context.settings.resetProjectTrustAction();
    QVERIFY(fixture.windows->events->isEmpty());
    QVERIFY(fixture.revealed.isEmpty());

    QuillstemCommandRequest request
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    const auto response
            = QuillstemTest::runTask(AppCoordinator::handleCommandRequest(nullptr, request));
    QVERIFY(response);
    QCOMPARE(response->requestID, request.id);
    QCOMPARE(response->invocationID, request.invocationID);
    QVERIFY(!response->ok);
    QCOMPARE(response->protocolVersion, qint64(4));
    QCOMPARE(response->error->code, QStringLiteral("app_unavailable"));
    QCOMPARE(response->error->message, QStringLiteral("Quillstem is shutting down."));
    QVERIFY(response->error->suggestions.isEmpty());
    QVERIFY(!response->error->idempotentReplay);
    QVERIFY(!response->message && !response->event && !response->app
            && !response->trustConfirmationBypassed);
}

void TestAppCoordinatorStart::interruptedHistoryIsRecoveredWhenTheRunCoordinatorIsBuilt()
{
    AppShellFixture fixture;
    {
        RunnerOperationStore history(fixture.paths());
        RunnerOperation operation;
        operation.id = QUuid::createUuid();
        operation.configurationName = QStringLiteral("App");
        operation.startedAt = QDateTime::currentDateTimeUtc();
        // begin() records an operation that is never ended, as a process that exits mid-run would
        // leave it.
        history.begin(operation, configuration("App"));
    }
    AppCoordinator *coordinator = fixture.make();
    RunHistorySettingsModel *settings = coordinator->runHistorySettings();
    // Reading the run-history model after make() alone, with no start(), is enough to find the
    // recovered record.
    QCOMPARE(settings->recordCount(), 1);
    const RunnerOperationRecord record = coordinator->operationStore()->records().constFirst();
    // The unfinished operation is recovered as failed, with a message saying the app exited before
    // it completed.
    QCOMPARE(record.outcome, std::optional<RunnerOperationOutcome>(RunnerOperationOutcome::failed));
    QCOMPARE(record.message, QStringLiteral("Quillstem exited before the operation completed."));
}

// The moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QS_REGISTER_TEST(TestAppCoordinatorStart);
#include "tst_AppCoordinatorStart.moc"
