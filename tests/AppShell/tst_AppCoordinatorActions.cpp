/*
 * Tests the coordinator's user actions against the fixture's fakes: toggling and starting runs,
 * the trust question, stopping, window and settings actions, revealing the log, opening files in
 * external tools, and failure notifications. Each test builds its own AppShellFixture, usually
 * through setUp, which gives a started coordinator with one active configuration. It then calls
 * AppCoordinator methods and checks the fixture's counters (trust questions, activations, beeps,
 * builds), the recorded window events and the run coordinator's activity. A toggle only queues an
 * interactive run, so tests wait with waitUntil or idle before checking what the run did. Setting
 * build->holds keeps a run in building while a test acts on it.
 */
#include "App/MenuItem.h"
#include "App/RunnerMenuController.h"
#include "App/StatusItemController.h"
#include "AppShellFixture.h"
#include "Models/BuildDiagnostic.h"
#include "Services/ConfigurationStore.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "ViewModels/Settings/RunHistorySettingsModel.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace ConfigurationFixtures;

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name.
class TestAppCoordinatorActions : public QObject
{
    Q_OBJECT

private:
    // A started coordinator with one saved, active configuration on a simulator.
    static RunnerConfiguration setUp(AppShellFixture &fixture,
                                     const RunDestination &destination = simulator("SIM-1"))
    {
        // Marked before starting, so toggles in these tests never lead to the onboarding window,
        // unlike the "onboarding incomplete" row below.
        fixture.preferences.markOnboardingCompleted();
        AppCoordinator *coordinator = fixture.started();
        // With true as the second argument, the saved configuration becomes the active one. The
        // returned copy carries the id that tests later compare against.
        return coordinator->configurationStore()->save(configuration("App", destination), true);
    }

    static bool idle(AppShellFixture &fixture)
    {
        // Not busy is not enough on its own: right after a toggle, the run is pending but the run
        // coordinator is still idle, so both conditions must hold.
        return QuillstemTest::waitUntil([&] {
            return !fixture.coordinator->runCoordinator()->activity().isBusy()
                    && !fixture.coordinator->hasPendingInteractiveRun();
        });
    }

    static void letPendingWorkRun()
    {
        // The first pass runs whatever work is queued; the second runs any work that the first
        // pass queued in turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void toggleStartsAfterTrustAndStopsWhileBusy();
    void toggleWithoutActiveConfiguration_data();
    void toggleWithoutActiveConfiguration();
    void toggleWithUnrunnableActiveConfigurationOpensTheWindow_data();
    void toggleWithUnrunnableActiveConfigurationOpensTheWindow();
    void twoQuickTogglesStartOnce();
    void declinedTrustStartsNothing();
    void aStartWhileBusyAsksNoTrustQuestion();
    void stopBeforeTheStartRanStartsNothing();
    void startRefusedForAnUnavailableDestinationOpensTheWindow();
    void windowsAndSettingsActions();
    void windowContextReachesTheApplication();
    void revealLogKeepsARunningLogOpen();
    void selectingAnUnrunnableConfigurationChangesNothing();
    void openInXcode();
    void openDiagnostic_data();
    void openDiagnostic();
    void failureNotificationsFollowThePreference_data();
    void failureNotificationsFollowThePreference();
};

// The first toggle starts a run after one trust question. A toggle while it builds stops it, and a
// toggle while it stops does nothing.
void TestAppCoordinatorActions::toggleStartsAfterTrustAndStopsWhileBusy()
{
    AppShellFixture fixture;
    const RunnerConfiguration app = setUp(fixture);
    // With holds set, the fake build never finishes on its own, so the activity stays at building
    // until the run is stopped.
    fixture.build->holds = true;
    AppCoordinator *coordinator = fixture.coordinator.get();

    coordinator->toggleRun(ActionOrigin::ourWindow);
    // The caller returns at once; the task runs on the next turn.
    QVERIFY(coordinator->hasPendingInteractiveRun());
    // No question yet: the trust question comes only when the queued start runs.
    QCOMPARE(fixture.trustQuestions, 0);
    QVERIFY(QuillstemTest::waitUntil([&] {
        return coordinator->runCoordinator()->activity() == RunnerActivity::building();
    }));
    QVERIFY(!coordinator->hasPendingInteractiveRun());
    QCOMPARE(fixture.trustQuestions, 1);
    const std::optional<RunnerOperationContext> context
            = coordinator->runCoordinator()->activeOperationContext();
    QVERIFY(context);
    QCOMPARE(context->origin, RunnerOperationOrigin::interactive);
    QCOMPARE(context->operation.kind, RunnerWorkflowKind::run);
    // An interactive start went through the trust question instead of skipping it.
    QVERIFY(!context->operation.trustConfirmationBypassed);
    QCOMPARE(context->configuration.id, app.id);

    // Cleared so that the final check sees only events from stopping onward.
    fixture.windows->events->clear();
    coordinator->toggleRun(ActionOrigin::ourWindow);
    QCOMPARE(coordinator->runCoordinator()->activity(), RunnerActivity::stopping());
    // Toggling while stopping asks again and changes nothing.
    coordinator->toggleRun(ActionOrigin::ourWindow);
    QVERIFY(idle(fixture));
    // The stopped outcome shows the toggle ended the run and it did not fail.
    QCOMPARE(coordinator->runCoordinator()->lastCompletion()->outcome,
             RunnerOperationOutcome::stopped);
    // Stopping a run opens no configuration window.
    QVERIFY(fixture.windows->eventsStartingWith("configuration").isEmpty());
}

void TestAppCoordinatorActions::toggleWithoutActiveConfiguration_data()
{
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QString>("window");
    // Without an active configuration, the toggle opens onboarding until it is completed, and the
    // configuration window after that.
    QTest::newRow("onboarding incomplete") << false << "onboarding shown";
    QTest::newRow("onboarding complete") << true << "configuration shown";
}

void TestAppCoordinatorActions::toggleWithoutActiveConfiguration()
{
    QFETCH(bool, completed);
    QFETCH(QString, window);
    AppShellFixture fixture;
    if (completed)
        fixture.preferences.markOnboardingCompleted();
    AppCoordinator *coordinator = fixture.started(false);
    // Saved, but never active: a placeholder destination cannot be activated.
    coordinator->configurationStore()->save(configuration("Generic", placeholder()), true);
    QVERIFY(!coordinator->configurationStore()->activeConfiguration());

    coordinator->toggleRun(ActionOrigin::ourWindow);
    // Exactly one event: that window alone, and no start is queued.
    QCOMPARE(*fixture.windows->events, QStringList{window});
    QVERIFY(!coordinator->hasPendingInteractiveRun());
}

void TestAppCoordinatorActions::toggleWithUnrunnableActiveConfigurationOpensTheWindow_data()
{
    QTest::addColumn<ActionOrigin>("origin");
    QTest::addColumn<int>("activations");

    QTest::newRow("from a window of ours") << ActionOrigin::ourWindow << 1;
    QTest::newRow("from the status item") << ActionOrigin::statusItem << 1;
    // The window comes without the keyboard and waits for a click: nothing is brought forward.
    QTest::newRow("from the global shortcut") << ActionOrigin::globalShortcut << 0;
}

// An active configuration whose simulator is gone sends the user to the configuration window
// instead of starting. Whether the application is brought forward depends on where the action came
// from.
void TestAppCoordinatorActions::toggleWithUnrunnableActiveConfigurationOpensTheWindow()
{
    QFETCH(ActionOrigin, origin);
    QFETCH(int, activations);
    AppShellFixture fixture;
    setUp(fixture);
    AppCoordinator *coordinator = fixture.coordinator.get();
    // Deleting SIM-1 makes the configuration's destination unusable, yet it stays the active one,
    // as the next check confirms.
    QVERIFY(coordinator->configurationStore()->invalidateSimulatorDestination(
            QStringLiteral("SIM-1"), SimulatorDestinationInvalidationKind::deleted));
    QVERIFY(coordinator->configurationStore()->activeConfiguration());

    coordinator->toggleRun(origin);
    QCOMPARE(*fixture.windows->events, QStringList{"configuration shown"});
    // activations counts how often the application was brought forward for this one window.
    QCOMPARE(fixture.activations, activations);
    QVERIFY(!coordinator->hasPendingInteractiveRun());
}

// Two toggles in the same turn queue a single start: one build, one trust question and one
// operation record.
void TestAppCoordinatorActions::twoQuickTogglesStartOnce()
{
    AppShellFixture fixture;
    setUp(fixture);
    AppCoordinator *coordinator = fixture.coordinator.get();
    coordinator->toggleRun(ActionOrigin::ourWindow);
    // This second toggle comes while the first start is still pending and nothing is busy yet, and
    // it adds no second start.
    coordinator->toggleRun(ActionOrigin::ourWindow);
    // The run goes on until stopped: the launched application keeps running.
    QVERIFY(QuillstemTest::waitUntil([&] {
        return coordinator->runCoordinator()->activity() == RunnerActivity::running();
    }));
    QVERIFY(!coordinator->hasPendingInteractiveRun());
    // A third toggle, now that the run is going, stops it, so idle can be reached.
    coordinator->toggleRun(ActionOrigin::ourWindow);
    QVERIFY(idle(fixture));
    QCOMPARE(fixture.build->builds.size(), 1);
    QCOMPARE(fixture.trustQuestions, 1);
    QCOMPARE(coordinator->operationStore()->records().size(), 1);
}

void TestAppCoordinatorActions::declinedTrustStartsNothing()
{
    AppShellFixture fixture;
    setUp(fixture);
    // The fixture answers the trust question with the second button, which declines it here.
    fixture.trustAnswer = ModalAlertResponse{ModalAlertResponse::secondButton, false};
    AppCoordinator *coordinator = fixture.coordinator.get();
    coordinator->toggleRun(ActionOrigin::ourWindow);
    QVERIFY(QuillstemTest::waitUntil([&] { return !coordinator->hasPendingInteractiveRun(); }));
    QCOMPARE(fixture.trustQuestions, 1);
    // A declined start leaves no operation record.
    QVERIFY(coordinator->operationStore()->records().isEmpty());

    // Asked again next time.
    coordinator->toggleRun(ActionOrigin::ourWindow);
    QVERIFY(QuillstemTest::waitUntil([&] { return !coordinator->hasPendingInteractiveRun(); }));
    QCOMPARE(fixture.trustQuestions, 2);
    // The refusal is not remembered: the question is asked at each toggle, and no build ever
    // starts.
    QVERIFY(fixture.build->builds.isEmpty());
}

void TestAppCoordinatorActions::aStartWhileBusyAsksNoTrustQuestion()
{
    AppShellFixture fixture;
    const RunnerConfiguration app = setUp(fixture);
    fixture.build->holds = true;
    AppCoordinator *coordinator = fixture.coordinator.get();
    coordinator->toggleRun(ActionOrigin::ourWindow);
    QVERIFY(QuillstemTest::waitUntil([&] {
        return coordinator->runCoordinator()->activity() == RunnerActivity::building();
    }));
    const QUuid current = coordinator->runCoordinator()->activeOperation()->id;

    // The run button's way in, while the run coordinator is busy with another operation.
    fixture.windows->events->clear();
    // A start arriving while another operation builds is dropped before the trust question. The
    // count stays at 1, the active operation keeps its id, no second record appears and no window
    // opens.
    coordinator->startInteractiveRun(app);
    QVERIFY(QuillstemTest::waitUntil([&] { return !coordinator->hasPendingInteractiveRun(); }));

    QCOMPARE(fixture.trustQuestions, 1);
    QCOMPARE(coordinator->runCoordinator()->activeOperation()->id, current);
    QCOMPARE(coordinator->operationStore()->records().size(), 1);
    QVERIFY(fixture.windows->eventsStartingWith("configuration").isEmpty());
    // Ends the held build so the test finishes with the coordinator idle.
    coordinator->runCoordinator()->forceStop();
    QVERIFY(idle(fixture));
}

void TestAppCoordinatorActions::stopBeforeTheStartRanStartsNothing()
{
    AppShellFixture fixture;
    setUp(fixture);
    AppCoordinator *coordinator = fixture.coordinator.get();
    coordinator->toggleRun(ActionOrigin::ourWindow);
    // A stop in the same turn as the toggle clears the queued start before it can run.
    coordinator->stop();
    QVERIFY(!coordinator->hasPendingInteractiveRun());
    // Gives a cleared start every chance to run anyway; the checks below show that nothing
    // followed.
    letPendingWorkRun();
    QCOMPARE(fixture.trustQuestions, 0);
    QVERIFY(fixture.build->builds.isEmpty());
    QVERIFY(coordinator->operationStore()->records().isEmpty());
    QCOMPARE(coordinator->runCoordinator()->activity(), RunnerActivity::idle());
}

void TestAppCoordinatorActions::startRefusedForAnUnavailableDestinationOpensTheWindow()
{
    AppShellFixture fixture;
    const RunnerConfiguration app = setUp(fixture);
    AppCoordinator *coordinator = fixture.coordinator.get();
    // The reservation below is made after this call returns but before the queued start runs, so
    // the start finds its destination unavailable.
    coordinator->startInteractiveRun(app);
    // The simulator is being deleted by the time the start runs.
    QVERIFY(coordinator->runCoordinator()
                    ->simulatorReservations()
                    ->reserveSimulatorDestinationForDeletion(QStringLiteral("SIM-1")));
    QVERIFY(QuillstemTest::waitUntil([&] { return !coordinator->hasPendingInteractiveRun(); }));
    // A start refused for its destination opens the configuration window, with no beep and no
    // build.
    QCOMPARE(*fixture.windows->events, QStringList{"configuration shown"});
    QCOMPARE(fixture.beeps, 0);
    QVERIFY(fixture.build->builds.isEmpty());
}

void TestAppCoordinatorActions::windowsAndSettingsActions()
{
    AppShellFixture fixture;
    AppCoordinator *coordinator = fixture.started(false);
    // One trusted path is stored, so resetProjectTrust has something to remove.
    fixture.defaults.setValue(QStringLiteral("trustedProjectContainerPaths"),
                              QVariantList{QStringLiteral("/p/App.xcodeproj")});

    coordinator->showSettingsWindow();
    coordinator->showLogWindow();
    coordinator->replayOnboarding();
    coordinator->completeOnboarding();
    coordinator->resetProjectTrust();
    // completeOnboarding shows the configuration window, and resetProjectTrust adds no event of
    // its own.
    QCOMPARE(*fixture.windows->events,
             (QStringList{
                     "settings shown", "log shown", "onboarding replayed", "configuration shown"}));
    QVERIFY(fixture.preferences.hasCompletedOnboarding());
    QCOMPARE(fixture.activations, 2);
    // The reset removes the whole key, not just its entries.
    QVERIFY(!fixture.defaults.contains(QStringLiteral("trustedProjectContainerPaths")));

    // A Check for Updates item is disabled in a build without an update feed.
    MenuItem item;
    item.isEnabled = true;
    coordinator->configureCheckForUpdatesMenuItem(item);
    QVERIFY(!item.isEnabled);
}

// The WindowContext that windows get shares its stores and run coordinator with the application,
// and its actions reach the coordinator's own methods.
void TestAppCoordinatorActions::windowContextReachesTheApplication()
{
    AppShellFixture fixture;
    AppCoordinator *coordinator = fixture.started(false);
    const WindowContext context = coordinator->windowContext();
    StatusItemController *status = coordinator->statusItemController();

    // What a window changes through its stores, the rest of the application sees at once.
    const RunnerConfiguration app = context.configurationStore->save(configuration("App"), true);
    // The status item sees a configuration saved through the window's store at once, without any
    // refresh call.
    QVERIFY(status->hasActiveConfiguration());
    context.logStore->append(u"a line\n");
    QVERIFY(status->menuController()->hasLog());

    // What it asks for, the application does: a run starts after the trust question, and a
    // stop for another operation leaves it running.
    fixture.build->holds = true;
    // actions.call invokes the named AppActions method, here the run button's way in, so the start
    // still waits for the trust question.
    context.actions.call(&AppActions::startInteractiveRun, app);
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return context.runCoordinator->activity() == RunnerActivity::building(); }));
    QCOMPARE(fixture.trustQuestions, 1);
    QVERIFY(context.settings.runHistorySettings->isRunActive());
    // A stop carrying an id that matches no operation is ignored, and the run keeps building.
    context.actions.call(&AppActions::stopOperation, QUuid::createUuid());
    QCOMPARE(context.runCoordinator->activity(), RunnerActivity::building());
    const QUuid operationID = context.runCoordinator->activeOperationContext()->operation.id;
    // Only the active operation's own id stops it.
    context.actions.call(&AppActions::stopOperation, operationID);
    QVERIFY(idle(fixture));
    QCOMPARE(context.runCoordinator->lastCompletion()->outcome, RunnerOperationOutcome::stopped);
    // The settings model reports the run as active only while it lasts.
    QVERIFY(!context.settings.runHistorySettings->isRunActive());

    context.actions.call(&AppActions::showSettingsWindow);
    QCOMPARE(fixture.windows->events->constLast(), QStringLiteral("settings shown"));
}

// revealLog always hands the log's file to reveal. During a run, it writes the output so far to
// that operation's file but leaves the log unfinished.
void TestAppCoordinatorActions::revealLogKeepsARunningLogOpen()
{
    AppShellFixture fixture;
    setUp(fixture);
    AppCoordinator *coordinator = fixture.coordinator.get();
    RunLogStore *log = coordinator->logStore();

    // Even with no run yet, revealing makes the log file exist, so there is something to show.
    coordinator->revealLog();
    QCOMPARE(fixture.revealed, QStringList{log->filePath()});
    QVERIFY(QFileInfo::exists(log->filePath()));

    fixture.build->holds = true;
    // One line of output, so the operation's log file has text to look for.
    fixture.build->output = {QStringLiteral("Compiling\n")};
    coordinator->toggleRun(ActionOrigin::ourWindow);
    QVERIFY(QuillstemTest::waitUntil([&] {
        return coordinator->runCoordinator()->activity() == RunnerActivity::building();
    }));
    // The log's current operation is the one the held run started.
    const QUuid operation = *log->currentOperationID();
    coordinator->revealLog();
    // Written out, but still open: readers must not take it for ended.
    QVERIFY(!log->isComplete());
    QFile written(log->operationLogFilePath(operation));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(written.readAll()).contains(QStringLiteral("Compiling")));
    // Each call to revealLog adds one entry, so the two calls give two.
    QCOMPARE(fixture.revealed.size(), 2);

    coordinator->runCoordinator()->forceStop();
    QVERIFY(idle(fixture));
    // Only ending the run marks the log complete.
    QVERIFY(log->isComplete());
}

void TestAppCoordinatorActions::selectingAnUnrunnableConfigurationChangesNothing()
{
    AppShellFixture fixture;
    const RunnerConfiguration app = setUp(fixture);
    AppCoordinator *coordinator = fixture.coordinator.get();
    const RunnerConfiguration generic = coordinator->configurationStore()->save(
            configuration("Generic", placeholder()), false);
    const RunnerConfiguration other
            = coordinator->configurationStore()->save(configuration("Other"), false);

    // Neither an unrunnable configuration nor an unknown id changes the active one, and neither
    // makes a beep.
    coordinator->selectConfiguration(generic.id);
    coordinator->selectConfiguration(QUuid::createUuid());
    QCOMPARE(coordinator->configurationStore()->snapshot().activeConfigurationID,
             std::optional<QUuid>(app.id));
    coordinator->selectConfiguration(other.id);
    QCOMPARE(coordinator->configurationStore()->snapshot().activeConfigurationID,
             std::optional<QUuid>(other.id));
    QCOMPARE(fixture.beeps, 0);
}

void TestAppCoordinatorActions::openInXcode()
{
    AppShellFixture fixture;
    fixture.started(false);
    AppCoordinator *coordinator = fixture.coordinator.get();
    // With no configuration saved, nothing is opened.
    coordinator->openInXcode();
    QVERIFY(fixture.workspace->opened.isEmpty());

    const RunnerConfiguration app
            = coordinator->configurationStore()->save(configuration("App"), true);
    coordinator->openInXcode();
    QCOMPARE(fixture.workspace->opened.size(), 1);
    // Opens the configuration's application path with the project container as its one argument,
    // asking for activation.
    QCOMPARE(fixture.workspace->opened[0].url, QUrl::fromLocalFile(app.xcode.appPath));
    QCOMPARE(fixture.workspace->opened[0].configuration.arguments, QStringList{app.container.path});
    QVERIFY(fixture.workspace->opened[0].configuration.activates);
    QCOMPARE(fixture.beeps, 0);

    // The next open fails. The beep comes later, hence the wait instead of an immediate check.
    fixture.workspace->openError = WorkspaceError::applicationNotFound(app.xcode.appPath);
    coordinator->openInXcode();
    QVERIFY(QuillstemTest::waitUntil([&] { return fixture.beeps == 1; }));
}

void TestAppCoordinatorActions::openDiagnostic_data()
{
    QTest::addColumn<QString>(
            "filePath"); // "<missing>" for none; relative ones count from the project folder
    QTest::addColumn<std::optional<qint64>>("line");
    QTest::addColumn<bool>("launchSucceeds");
    QTest::addColumn<QStringList>(
            "arguments"); // "<file>" stands for the existing file's absolute path
    QTest::addColumn<int>("beeps");

    QTest::newRow("with a line") << "Sources/View.swift" << std::optional<qint64>(42) << true
                                 << QStringList{"--line", "42", "<file>"} << 0;
    QTest::newRow("without a line")
            << "<absolute>" << std::optional<qint64>() << true << QStringList{"<file>"} << 0;
    QTest::newRow("no file named")
            << "<missing>" << std::optional<qint64>(3) << true << QStringList{} << 1;
    // Gone.swift is never created, so the missing file means no launch and one beep.
    QTest::newRow("file deleted after the build")
            << "Sources/Gone.swift" << std::optional<qint64>(3) << true << QStringList{} << 1;
    // The relative name "--line" resolves to a file of that name and is passed as an absolute
    // path. With no line given, it is the only argument.
    QTest::newRow("a name like an option stays a path")
            << "--line" << std::optional<qint64>() << true << QStringList{"<option-like>"} << 0;
    // A launch that fails is still recorded with its arguments, and the failure costs one beep.
    QTest::newRow("xed fails to start") << "Sources/View.swift" << std::optional<qint64>(1) << false
                                        << QStringList{"--line", "1", "<file>"} << 1;
}

void TestAppCoordinatorActions::openDiagnostic()
{
    QFETCH(QString, filePath);
    QFETCH(std::optional<qint64>, line);
    QFETCH(bool, launchSucceeds);
    QFETCH(QStringList, arguments);
    QFETCH(int, beeps);

    AppShellFixture fixture;
    fixture.launchSucceeds = launchSucceeds;
    AppCoordinator *coordinator = fixture.make();
    const QString projectFolder = fixture.folder.filePath(QStringLiteral("Project"));
    QDir().mkpath(projectFolder + QStringLiteral("/Sources"));
    const QString file = projectFolder + QStringLiteral("/Sources/View.swift");
    // A file literally named --line, for the option-like row.
    const QString optionLike = projectFolder + QStringLiteral("/--line");
    for (const QString &path : {file, optionLike}) {
        QFile created(path);
        QVERIFY(created.open(QIODevice::WriteOnly));
    }
    RunnerConfiguration app = configuration("App");
    app.container.path = projectFolder + QStringLiteral("/App.xcodeproj");
    // Set only so the test can check that it reaches the tool as DEVELOPER_DIR.
    app.xcode.developerDirectory = QStringLiteral("/Xcodes/Xcode-16.app/Contents/Developer");

    BuildDiagnostic diagnostic;
    diagnostic.message = QStringLiteral("error");
    // Turns the row's placeholders into the diagnostic: the created file for "<absolute>", no path
    // at all for "<missing>", and any other text as given.
    if (filePath == QLatin1String("<absolute>"))
        diagnostic.filePath = file;
    else if (filePath != QLatin1String("<missing>"))
        diagnostic.filePath = filePath;
    diagnostic.line = line;
    coordinator->openDiagnostic(diagnostic, app);

    QCOMPARE(fixture.beeps, beeps);
    // Rows with no expected arguments expect no launch at all.
    if (arguments.isEmpty()) {
        QVERIFY(fixture.launches.isEmpty());
        return;
    }
    QCOMPARE(fixture.launches.size(), 1);
    arguments.replaceInStrings(QStringLiteral("<file>"), file);
    arguments.replaceInStrings(QStringLiteral("<option-like>"), optionLike);
    // The tool is taken from usr/bin under the fixture's system root.
    QCOMPARE(fixture.launches[0].program,
             fixture.folder.filePath(QStringLiteral("root/usr/bin/xed")));
    QCOMPARE(fixture.launches[0].arguments, arguments);
    QCOMPARE(fixture.launches[0].environment.value(QStringLiteral("DEVELOPER_DIR")),
             app.xcode.developerDirectory);
    // HOME is passed on unchanged from the test process's own environment.
    QCOMPARE(fixture.launches[0].environment.value(QStringLiteral("HOME")),
             qEnvironmentVariable("HOME"));
}

void TestAppCoordinatorActions::failureNotificationsFollowThePreference_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
}

void TestAppCoordinatorActions::failureNotificationsFollowThePreference()
{
    QFETCH(bool, enabled);
    AppShellFixture fixture;
    setUp(fixture);
    // Read at the failure, not when the run coordinator was made.
    fixture.preferences.setFailureNotificationsEnabled(!enabled);
    // A failing build result gives the run a failed outcome.
    fixture.build->result = std::unexpected(BuildServiceError::malformedBuildSettings());
    fixture.coordinator->toggleRun(ActionOrigin::ourWindow);
    // This is set after toggleRun returns but before the queued start fails. Only a preference
    // read at failure time gives the row's count.
    fixture.preferences.setFailureNotificationsEnabled(enabled);
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return fixture.coordinator->runCoordinator()->lastCompletion().has_value(); }));
    QCOMPARE(fixture.coordinator->runCoordinator()->lastCompletion()->outcome,
             RunnerOperationOutcome::failed);
    QCOMPARE(fixture.notifications->notifications.size(), enabled ? 1 : 0);
    // After the failure, the status item's tooltip is the activity's status message, which begins
    // with "Last run failed: ".
    QCOMPARE(fixture.coordinator->statusItemController()->buttonPresentation().toolTip,
             fixture.coordinator->runCoordinator()->activity().statusMessage());
    QVERIFY(fixture.coordinator->statusItemController()->buttonPresentation().toolTip.startsWith(
            QStringLiteral("Last run failed: ")));
}

QS_REGISTER_TEST(TestAppCoordinatorActions);
#include "tst_AppCoordinatorActions.moc"
