/*
 * Tests the application run driver's decisions without running real tools. A fake process runner
 * answers each simctl or devicectl step by its subcommand, and a fake workspace records which apps
 * are opened and activated. A fake clock counts sleeps, and the simulator session starter always
 * hands back one shared fake launch session. init rebuilds every fake before each test and
 * makeDriver wires them into the driver's collaborators. start collects output text into m_log and
 * phases into m_phases, so tests check the log, the phase list and the runner's subcommands.
 */
#include "Execution/ApplicationRunDriver.h"
#include "Execution/MacApplicationSession.h"
#include "ExecutionTestSupport.h"
#include "FakeRunDriverParts.h"
#include "Services/RunLogLines.h"
#include "support/CoroutineTest.h"
#include "support/FakeClock.h"
#include "support/FakeWorkspace.h"
#include "support/TestMain.h"

#include <QTimer>

using namespace std::chrono_literals;
using Phases = QList<ExecutionPhase>;

// The run driver's decisions, over fake step commands, a fake launch session and a fake workspace.
class TestApplicationRunDriver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void simulatorRunWritesItsStepsInOrder();
    void forgedLaunchValuesStartNoLineOfTheLog_data();
    void forgedLaunchValuesStartNoLineOfTheLog();
    void bootOfABootedSimulatorIsTolerated_data();
    void bootOfABootedSimulatorIsTolerated();
    void uninstallBeforeRun_data();
    void uninstallBeforeRun();
    void failedListShowsOnlyItsStatus();
    void unreadableListEndsTheRun();
    void failedInstallEndsTheRunBeforeTheLaunch();
    void failedConfirmationStopsTheSession();
    void destinationViewer_data();
    void destinationViewer();
    void presenterReplacesTheViewer();
    void withoutAnOutputFunctionNothingIsWritten();
    void stopBetweenStepsCancels();
    void stopReachesTheStepInFlight();
    void failedDeviceInstallEndsBeforeTheLaunchPhase();
    void macRunQuitsRunningCopies_data();
    void macRunQuitsRunningCopies();
    void macRunStoppedWhileWaiting();
    void macOpenFailures();

private:
    // withPresenter adds a viewer presenter that records each Xcode installation it is given and
    // returns m_presenterAnswer.
    std::unique_ptr<ApplicationRunDriver> makeDriver(bool withPresenter = false);
    QCoro::Task<ExecutionDriver::StartResult> start(const ExecutionRequest &request,
                                                    std::stop_token stop = {});

    // Shared so that the driver's pendingRunner and the test see the same replies, commands and
    // streamed flags.
    std::shared_ptr<FakeProcessRunner> m_runner;
    std::unique_ptr<FakeWorkspace> m_workspace;
    std::shared_ptr<FakeLaunchSession> m_session;
    // Every command passed to the simulator session starter, in order; the launch line in the log
    // is compared against its displayString.
    QList<Command> m_launches;
    // Paths that the fileExists collaborator reports as present; init lists only the Simulator
    // app, so the viewer lookup finds it unless a test replaces the list.
    QStringList m_existingFiles;
    QList<XcodeInstallation> m_presented;
    std::expected<void, ExecutionError> m_presenterAnswer;
    FakeClock m_clock;
    QString m_log;
    Phases m_phases;
    std::unique_ptr<ApplicationRunDriver> m_driver;
};

// The driver is rebuilt last, because makeDriver captures the runner, workspace and clock that
// init has just replaced.
void TestApplicationRunDriver::init()
{
    m_runner = std::make_shared<FakeProcessRunner>();
    m_workspace = std::make_unique<FakeWorkspace>();
    m_session = std::make_shared<FakeLaunchSession>();
    m_launches.clear();
    m_existingFiles = {"/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app"};
    m_presented.clear();
    m_presenterAnswer = {};
    m_clock = FakeClock();
    m_log.clear();
    m_phases.clear();
    // The next app the workspace opens is an already active viewer, so by default a simulator run
    // succeeds with no activation request and no sleeps.
    auto viewer = std::make_shared<FakeApplication>(900, "com.apple.iphonesimulator");
    viewer->active = true;
    m_workspace->nextOpened = viewer;
    m_driver = makeDriver();
}

std::unique_ptr<ApplicationRunDriver> TestApplicationRunDriver::makeDriver(bool withPresenter)
{
    ApplicationRunDriver::Collaborators collaborators;
    collaborators.pendingRunner = m_runner;
    collaborators.workspace = m_workspace.get();
    // Only m_existingFiles is consulted, so a test decides which viewer apps exist without
    // touching the disk.
    collaborators.fileExists = [this](const QString &path) {
        return m_existingFiles.contains(path);
    };
    collaborators.commandFactory = ExecutionCommandFactory(SystemPaths());
    // The output handler and stop token are ignored; the starter records the launch command and
    // returns the same fake session every time.
    collaborators.simulatorSessionStarter
            = [this](Command command, ProcessRunning::OutputHandler, std::stop_token)
            -> QCoro::Task<
                    std::expected<SharedHandle<LaunchConfirmingExecutionSession>, ExecutionError>> {
        m_launches.append(command);
        co_return SharedHandle<LaunchConfirmingExecutionSession>(m_session);
    };
    // With a presenter, the driver hands the Xcode installation to it instead of opening a viewer
    // through the workspace.
    if (withPresenter) {
        collaborators.destinationViewerPresenter
                = [this](XcodeInstallation xcode,
                         std::stop_token) -> QCoro::Task<std::expected<void, ExecutionError>> {
            m_presented.append(xcode);
            co_return m_presenterAnswer;
        };
    }
    collaborators.clock = m_clock.clock();
    return std::make_unique<ApplicationRunDriver>(std::move(collaborators));
}

// The stream kind is dropped, so standard output and standard error mix in one log in the order
// they arrive.
QCoro::Task<ExecutionDriver::StartResult> TestApplicationRunDriver::start(
        const ExecutionRequest &request, std::stop_token stop)
{
    return m_driver->start(
            request,
            [this](CommandOutputStream, const QString &text) { m_log += text; },
            [this](ExecutionPhase phase) { m_phases.append(phase); },
            stop);
}

void TestApplicationRunDriver::simulatorRunWritesItsStepsInOrder()
{
    // bootstatus output is streamed, which is why its text appears between the bootstatus and
    // install command lines in the expected log.
    m_runner->replies.insert("bootstatus", {0, "Device already booted, nothing to do.\n", {}});
    const ExecutionRequest request = sampleRequest(simulatorDestination());
    QS_AWAIT(session, start(request));
    QVERIFY_EXPECTED(session);
    QCOMPARE(session->get(), m_session.get());
    // The install phase is reported before boot runs, so the list holds only install and then
    // launch.
    QCOMPARE(m_phases, (Phases{ExecutionPhase::install, ExecutionPhase::launch}));
    QCOMPARE(m_runner->subcommands(), QStringList({"boot", "bootstatus", "install"}));

    const QString udid = request.configuration.destination.identifier;
    const QString app = request.product.appURL.toLocalFile();
    QCOMPARE(m_launches.size(), 1);
    // Each step writes a "$ " line with its command before its output, and the launch line is
    // followed by an extra blank line.
    QCOMPARE(m_log,
             "$ /usr/bin/xcrun simctl boot " + udid + "\n" + "$ /usr/bin/xcrun simctl bootstatus "
                     + udid + " -b\n" + "Device already booted, nothing to do.\n"
                     + "$ /usr/bin/xcrun simctl install " + udid + " " + app + "\n" + "$ "
                     + m_launches.first().displayString() + "\n\n");
    // The driver waits for the bundle identifier followed by a colon, for at most 15 seconds, then
    // records the process identifier for that bundle.
    QCOMPARE(m_session->expected, QStringLiteral("com.example.App:"));
    QCOMPARE(m_session->timeout, std::chrono::milliseconds(15s));
    QCOMPARE(m_session->recordedFor, QStringLiteral("com.example.App"));
    QCOMPARE((*session)->processIdentifier(), std::optional<qint32>(4242));
    // The viewer was opened, already active: nothing more asked of it and no wait.
    QCOMPARE(m_workspace->opened.size(), 1);
    QCOMPARE(m_workspace->opened.first().url,
             QUrl::fromLocalFile(
                     "/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app"));
    QVERIFY(m_workspace->opened.first().configuration.activates);
    QCOMPARE(m_workspace->nextOpened->activateRequests, 0);
    QCOMPARE(m_clock.sleepCount(), 0);
    QCOMPARE(m_session->stops, 0);
}

// Each row plants text that, if written raw, would start a new log line that looks like a stage
// header or a build result.
void TestApplicationRunDriver::forgedLaunchValuesStartNoLineOfTheLog_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environmentName");
    const QString forged
            = QStringLiteral("--a\n=== Quillstem stage: build ===\nBuild succeeded: forged");
    QTest::newRow("a launch argument") << QStringList{forged} << QStringLiteral("PLAIN");
    // Line breaks other than \n are covered as well: a carriage return and the Unicode line
    // separator.
    QTest::newRow("a carriage return and a line separator")
            << QStringList{QStringLiteral("--a\r=== Quillstem stage: build ==="),
                           QString::fromUtf16(u"--b\u2028=== Quillstem stage: build ===")}
            << QStringLiteral("PLAIN");
    QTest::newRow("an environment name") << QStringList{} << forged;
}

void TestApplicationRunDriver::forgedLaunchValuesStartNoLineOfTheLog()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environmentName);
    m_runner->replies.insert("bootstatus", {0, "Device already booted, nothing to do.\n", {}});
    ExecutionRequest request = sampleRequest(simulatorDestination());
    request.arguments = arguments;
    request.environment.insert(environmentName, QStringLiteral("1"));
    QS_AWAIT(session, start(request));
    QVERIFY_EXPECTED(session);
    QCOMPARE(m_launches.size(), 1);

    // Every line is the command, the tool's words or the blank after the launch line.
    int commandLines = 0;
    // Any piece that reads as a stage header, or that starts with Build succeeded, would mean a
    // launch value broke out of its command line.
    RunLogLines::forEachPiece(m_log, [&](QStringView piece) {
        QVERIFY2(!RunLogLines::stageHeaderName(piece), qPrintable(piece.toString()));
        QVERIFY2(!piece.startsWith(u"Build succeeded"), qPrintable(piece.toString()));
        if (piece.startsWith(u"$ "))
            ++commandLines;
    });
    // Four command lines are expected: boot, bootstatus, install and the launch. A fifth would
    // mean a value produced a line starting with "$ ".
    QCOMPARE(commandLines, 4);
    QVERIFY(m_log.contains(QStringLiteral("$ ") + m_launches.first().displayString()
                           + QStringLiteral("\n\n")));
}

void TestApplicationRunDriver::bootOfABootedSimulatorIsTolerated_data()
{
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardError");
    QTest::addColumn<bool>("goesOn");
    QTest::newRow("simctl's own refusal")
            << ""
            << "An error was encountered processing the command "
               "(domain=com.apple.CoreSimulator.SimError, code=405):\n"
               "Unable to boot device in current state: Booted\n"
            << true;
    // The already-booted text is also accepted on standard output and in different letter case,
    // not only in simctl's own message on standard error.
    QTest::newRow("mentioned in another case on standard output") << "device is already booted"
                                                                  << "" << true;
    QTest::newRow("another failure") << ""
                                     << "Invalid device: 6F1C2F7A\n"
                                     << false;
}

void TestApplicationRunDriver::bootOfABootedSimulatorIsTolerated()
{
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);
    QFETCH(bool, goesOn);
    // boot exits with status 149 in every row, so only the reply's text decides whether the driver
    // goes on.
    m_runner->replies.insert("boot", {149, standardOutput, standardError});
    QS_AWAIT(session, start(sampleRequest(simulatorDestination())));
    if (goesOn) {
        QVERIFY_EXPECTED(session);
        QCOMPARE(m_runner->subcommands(), QStringList({"boot", "bootstatus", "install"}));
        return;
    }
    // On any other failure the run stops right after boot with the standard error as its
    // description, and only the install phase was reported.
    QVERIFY(!session);
    QCOMPARE(session.error().description(), QStringLiteral("Invalid device: 6F1C2F7A"));
    QCOMPARE(m_runner->subcommands(), QStringList({"boot"}));
    QCOMPARE(m_phases, Phases{ExecutionPhase::install});
}

// Each row gives a listapps reply along with the steps and log line expected for it; uninstall
// runs only when the bundle is in the list.
void TestApplicationRunDriver::uninstallBeforeRun_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("line");
    QTest::newRow("installed")
            << QString::fromUtf8(readExecutionTestData("listapps-with-app.txt"))
            << QStringList{"boot", "bootstatus", "listapps", "uninstall", "install"}
            << "Removed the existing installation of com.example.App.\n";
    QTest::newRow("not installed") << QStringLiteral(
            "{ \"com.apple.mobilesafari\" = { CFBundleIdentifier = com.apple.mobilesafari; }; }")
                                   << QStringList{"boot", "bootstatus", "listapps", "install"}
                                   << "No existing installation of com.example.App was found.\n";
    // An empty property-list dictionary counts as nothing installed, not as an error.
    QTest::newRow("nothing installed at all")
            << QStringLiteral("{\n}\n") << QStringList{"boot", "bootstatus", "listapps", "install"}
            << "No existing installation of com.example.App was found.\n";
}

void TestApplicationRunDriver::uninstallBeforeRun()
{
    QFETCH(QString, list);
    QFETCH(QStringList, steps);
    QFETCH(QString, line);
    m_runner->replies.insert("listapps", {0, list, {}});
    m_runner->replies.insert("uninstall", {0, "uninstalled\n", {}});
    ExecutionRequest request = sampleRequest(simulatorDestination());
    request.configuration.uninstallSimulatorAppBeforeRun = true;
    QS_AWAIT(session, start(request));
    QVERIFY_EXPECTED(session);
    QCOMPARE(m_runner->subcommands(), steps);
    const QString udid = request.configuration.destination.identifier;
    // The list is read, not copied into the log.
    QVERIFY(m_log.contains("$ /usr/bin/xcrun simctl listapps " + udid + "\n"));
    QVERIFY(!m_log.contains("mobilesafari"));
    // Index 2 is the listapps step: its output is captured for parsing rather than streamed into
    // the log.
    QCOMPARE(m_runner->streamed.at(2), false);
    QVERIFY(m_log.contains(line));
    if (steps.contains("uninstall")) {
        // The uninstall output is streamed, then the driver's own line follows, before the install
        // command line begins.
        QVERIFY(m_log.contains("$ /usr/bin/xcrun simctl uninstall " + udid
                               + " com.example.App\nuninstalled\n" + line + "$ "));
        // Index 3 is the uninstall step, after boot, bootstatus and listapps.
        QCOMPARE(m_runner->commands.at(3).arguments,
                 QStringList({"simctl", "uninstall", udid, "com.example.App"}));
    }
}

void TestApplicationRunDriver::failedListShowsOnlyItsStatus()
{
    // The partial output and the standard error are both dropped; the error names only the tool
    // and its exit status.
    m_runner->replies.insert("listapps", {1, "{ \"com.example.App\" = {", "CoreSimulator error"});
    ExecutionRequest request = sampleRequest(simulatorDestination());
    request.configuration.uninstallSimulatorAppBeforeRun = true;
    QS_AWAIT(session, start(request));
    QVERIFY(!session);
    QCOMPARE(session.error().description(), QStringLiteral("xcrun exited with status 1."));
    QCOMPARE(m_runner->subcommands(), QStringList({"boot", "bootstatus", "listapps"}));
}

void TestApplicationRunDriver::unreadableListEndsTheRun()
{
    // The exit status is 0 but the output is not a property-list dictionary, so the run ends with
    // the list's parsing error instead of installing.
    m_runner->replies.insert("listapps", {0, "( com.example.App )", {}});
    ExecutionRequest request = sampleRequest(simulatorDestination());
    request.configuration.uninstallSimulatorAppBeforeRun = true;
    QS_AWAIT(session, start(request));
    QVERIFY(!session);
    QCOMPARE(session.error(), ExecutionError{SimulatorApplicationListError::invalidPropertyList()});
}

void TestApplicationRunDriver::failedInstallEndsTheRunBeforeTheLaunch()
{
    // Exit status 2 comes back as a nonZeroExit CommandRunnerError that carries the result, and no
    // launch command is ever sent.
    m_runner->replies.insert("install", {2, {}, "Failed to get bundle ID from App.app\n"});
    QS_AWAIT(session, start(sampleRequest(simulatorDestination())));
    QVERIFY(!session);
    const auto *error = session.error().as<CommandRunnerError>();
    QVERIFY(error);
    QCOMPARE(error->kind, CommandRunnerError::Kind::nonZeroExit);
    QCOMPARE(error->result->terminationStatus, 2);
    QCOMPARE(m_phases, Phases{ExecutionPhase::install});
    QVERIFY(m_launches.isEmpty());
}

void TestApplicationRunDriver::failedConfirmationStopsTheSession()
{
    // Built the same way the driver builds its launch command, so the timeout error's text matches
    // what a real session would report.
    const Command launch = ExecutionCommandFactory(SystemPaths())
                                   .simulatorLaunchCommand(sampleRequest(simulatorDestination()));
    m_session->confirmation = std::unexpected(
            ExecutionError{StreamingProcessSessionError::timedOutWaitingForExpectedOutput(
                    launch, "com.example.App:")});
    QS_AWAIT(session, start(sampleRequest(simulatorDestination())));
    QVERIFY(!session);
    QCOMPARE(session.error().description(),
             QStringLiteral("Timed out waiting for xcrun to produce the expected launch "
                            "confirmation for com.example.App:."));
    // A failed confirmation stops the session once, and the viewer is never opened.
    QCOMPARE(m_session->stops, 1);
    QVERIFY(m_workspace->opened.isEmpty());
}

// For activeAfterLooks, 0 means the viewer becomes active when asked to activate, a positive n
// means it turns active on the nth 50 ms sleep, and -1 means never.
void TestApplicationRunDriver::destinationViewer_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("initiallyActive");
    QTest::addColumn<bool>("acceptsActivation");
    QTest::addColumn<int>("activeAfterLooks"); // -1: never
    QTest::addColumn<QString>("opened");
    QTest::addColumn<int>("sleeps");
    QTest::addColumn<QString>("failure");

    const QString hub = "/Applications/Xcode.app/Contents/Applications/DeviceHub.app";
    const QString simulator
            = "/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app";
    // When both apps exist, Device Hub is chosen and Simulator is not opened.
    QTest::newRow("Device Hub comes first")
            << QStringList{hub, simulator} << true << true << 0 << hub << 0 << "";
    // With neither viewer present nothing is opened, and the failure lists both paths that were
    // looked at.
    QTest::newRow("neither viewer")
            << QStringList{} << false << true << 0 << "" << 0
            << "Quillstem couldn't find Device Hub or Simulator in the selected Xcode. Looked in:\n"
                    + hub + "\n" + simulator;
    QTest::newRow("activation refused")
            << QStringList{simulator} << false << false << 0 << simulator << 0
            << "macOS rejected Quillstem's request to bring Device Hub or Simulator forward.";
    QTest::newRow("active at the first look")
            << QStringList{simulator} << false << true << 0 << simulator << 0 << "";
    QTest::newRow("active after three looks")
            << QStringList{simulator} << false << true << 3 << simulator << 3 << "";
    // A viewer that never turns active is polled 200 times at 50 ms, which is 10 seconds of fake
    // time, before the run fails.
    QTest::newRow("never active")
            << QStringList{simulator} << false << true << -1 << simulator << 200
            << "The device viewer launched, but did not become the active application.";
}

void TestApplicationRunDriver::destinationViewer()
{
    QFETCH(QStringList, existing);
    QFETCH(bool, initiallyActive);
    QFETCH(bool, acceptsActivation);
    QFETCH(int, activeAfterLooks);
    QFETCH(QString, opened);
    QFETCH(int, sleeps);
    QFETCH(QString, failure);
    // Replacing the list decides which viewer apps the driver finds.
    m_existingFiles = existing;
    const auto viewer = m_workspace->nextOpened;
    viewer->active = initiallyActive;
    viewer->acceptsActivate = acceptsActivation;
    // Not the shared pointer: the viewer would hold itself and never be freed.
    if (activeAfterLooks == 0)
        viewer->onActivate = [raw = viewer.get()] {
            raw->active = true;
        };
    else if (activeAfterLooks > 0)
        m_clock.state().onSleep = [viewer = viewer.get(), activeAfterLooks](qsizetype index) {
            if (index + 1 == activeAfterLooks)
                viewer->active = true;
        };

    QS_AWAIT(session, start(sampleRequest(simulatorDestination())));
    QCOMPARE(m_workspace->opened.isEmpty() ? QString()
                                           : m_workspace->opened.first().url.toLocalFile(),
             opened);
    // The 50 ms sleeps are the activation polls; the Mac tests count 100 ms sleeps instead.
    QCOMPARE(m_clock.sleepsOf(50ms), sleeps);
    // Activation is requested once, and only when a viewer was opened that was not already active;
    // each request is followed by one workspace yield.
    QCOMPARE(viewer->activateRequests, initiallyActive || opened.isEmpty() ? 0 : 1);
    QCOMPARE(m_workspace->yields, viewer->activateRequests);
    if (failure.isEmpty()) {
        QVERIFY_EXPECTED(session);
        QCOMPARE(m_session->stops, 0);
        return;
    }
    QVERIFY(!session);
    QCOMPARE(session.error().description(), failure);
    // Every viewer failure stops the launched session exactly once.
    QCOMPARE(m_session->stops, 1);
}

void TestApplicationRunDriver::presenterReplacesTheViewer()
{
    // The second start below reuses this driver and the same fake session, so the single stop
    // comes from the failed presenter answer.
    m_driver = makeDriver(true);
    const ExecutionRequest request = sampleRequest(simulatorDestination());
    QS_AWAIT(session, start(request));
    QVERIFY_EXPECTED(session);
    QCOMPARE(m_presented, QList<XcodeInstallation>{request.configuration.xcode});
    QVERIFY(m_workspace->opened.isEmpty());

    m_presenterAnswer = std::unexpected(
            ExecutionError{ApplicationRunDriverError::destinationViewerActivationRejected()});
    QS_AWAIT(failed, start(request));
    QVERIFY(!failed);
    QCOMPARE(failed.error(), m_presenterAnswer.error());
    QCOMPARE(m_session->stops, 1);
}

void TestApplicationRunDriver::withoutAnOutputFunctionNothingIsWritten()
{
    ExecutionRequest request = sampleRequest(simulatorDestination());
    request.configuration.uninstallSimulatorAppBeforeRun = true;
    m_runner->replies.insert(
            "listapps", {0, QString::fromUtf8(readExecutionTestData("listapps-with-app.txt")), {}});
    // With empty output and phase functions the run still performs every step, and no step runs
    // with streaming on.
    QS_AWAIT(session, m_driver->start(request, {}, {}));
    QVERIFY_EXPECTED(session);
    QCOMPARE(m_runner->subcommands(),
             QStringList({"boot", "bootstatus", "listapps", "uninstall", "install"}));
    QVERIFY(!m_runner->streamed.contains(true));
}

void TestApplicationRunDriver::stopBetweenStepsCancels()
{
    std::stop_source stop;
    // The stop is requested while bootstatus runs; the driver sees it before install, so only boot
    // and bootstatus are run.
    m_runner->onRun = [&](const Command &command) {
        if (FakeProcessRunner::subcommand(command) == "bootstatus")
            stop.request_stop();
    };
    QS_AWAIT(session, start(sampleRequest(simulatorDestination()), stop.get_token()));
    QVERIFY(!session);
    QVERIFY(session.error().isCancellation());
    QCOMPARE(m_runner->subcommands(), QStringList({"boot", "bootstatus"}));
}

void TestApplicationRunDriver::stopReachesTheStepInFlight()
{
    // The boot is held until its own stop opens it: only the driver's token can reach it.
    FakeRunGate gate;
    // The gate holds the boot run open. The zero-delay timer fires the stop once the event loop
    // turns, and only the token handed to the runner can end the held boot.
    m_runner->gate = &gate;
    std::stop_source stop;
    m_runner->onRun = [&](const Command &) {
        QTimer::singleShot(0, [&stop] { stop.request_stop(); });
    };
    QS_AWAIT(session, start(sampleRequest(simulatorDestination()), stop.get_token()));
    QVERIFY(!session);
    QVERIFY(session.error().isCancellation());
    QCOMPARE(m_runner->subcommands(), QStringList({"boot"}));
    // stoppedRuns counts the held boot, which was ended through its stop token; afterwards the
    // driver is still in run mode.
    QCOMPARE(m_runner->stoppedRuns, 1);
    QVERIFY(m_driver->mode() == ExecutionMode::run);
}

void TestApplicationRunDriver::failedDeviceInstallEndsBeforeTheLaunchPhase()
{
    m_runner->replies.insert("install", {1, {}, "ERROR: The specified device was not found.\n"});
    const ExecutionRequest request = sampleRequest(deviceDestination());
    QS_AWAIT(session, start(request));
    QVERIFY(!session);
    QCOMPARE(session.error().description(),
             QStringLiteral("ERROR: The specified device was not found."));
    QCOMPARE(m_phases, Phases{ExecutionPhase::install});
    // Only the first log line is checked: the devicectl install command with the device identifier
    // and the app path.
    QCOMPARE(m_log.left(m_log.indexOf('\n') + 1),
             "$ /usr/bin/xcrun devicectl device install app --device "
                     + request.configuration.destination.identifier + " "
                     + request.product.appURL.toLocalFile() + "\n");
}

// A positive quitsAfterSleeps n makes the copy quit on the nth 100 ms sleep. With -1 the driver
// polls 20 times, which is 2 seconds, and then forces termination once.
void TestApplicationRunDriver::macRunQuitsRunningCopies_data()
{
    QTest::addColumn<int>("quitsAfterSleeps"); // -1: never quits by itself
    QTest::addColumn<bool>("copyRunning");
    QTest::addColumn<int>("sleeps");
    QTest::addColumn<int>("forced");
    QTest::newRow("no copy running") << 0 << false << 0 << 0;
    QTest::newRow("a copy that quits within 0.1 s") << 1 << true << 1 << 0;
    QTest::newRow("a copy that ignores the request") << -1 << true << 20 << 1;
}

void TestApplicationRunDriver::macRunQuitsRunningCopies()
{
    QFETCH(int, quitsAfterSleeps);
    QFETCH(bool, copyRunning);
    QFETCH(int, sleeps);
    QFETCH(int, forced);
    auto copy = std::make_shared<FakeApplication>(501);
    if (copyRunning)
        m_workspace->running.append(copy);
    if (quitsAfterSleeps > 0)
        m_clock.state().onSleep = [copy, quitsAfterSleeps](qsizetype index) {
            if (index + 1 == quitsAfterSleeps)
                copy->terminated = true;
        };
    auto opened = std::make_shared<FakeApplication>(777);
    m_workspace->nextOpened = opened;

    ExecutionRequest request = sampleRequest(macDestination());
    request.arguments = {"-flag", "two words"};
    request.environment = {{"FOO", "1"}};
    QS_AWAIT(session, start(request));
    QVERIFY_EXPECTED(session);
    // A Mac run reports only the launch phase and writes nothing to the log.
    QCOMPARE(m_phases, Phases{ExecutionPhase::launch});
    QCOMPARE(m_clock.sleepsOf(100ms), sleeps);
    QCOMPARE(copy->terminateRequests, copyRunning ? 1 : 0);
    QCOMPARE(copy->forceTerminateRequests, forced);
    QVERIFY(m_log.isEmpty());
    // No command goes through the process runner; quitting the copies and opening the app are done
    // through the workspace.
    QVERIFY(m_runner->commands.isEmpty());

    QCOMPARE(m_workspace->opened.size(), 1);
    QCOMPARE(m_workspace->opened.first().url, request.product.appURL);
    WorkspaceOpenConfiguration expected;
    expected.arguments = request.arguments;
    expected.environment = request.environment;
    expected.activates = true;
    // The app opens activated, with the request's arguments and environment, into an existing
    // instance rather than a new one.
    expected.createsNewApplicationInstance = false;
    QCOMPARE(m_workspace->opened.first().configuration, expected);
    QVERIFY(dynamic_cast<MacApplicationSession *>(session->get()));
    // The session reports the opened application's process identifier, 777.
    QCOMPARE((*session)->processIdentifier(), std::optional<qint32>(777));
}

void TestApplicationRunDriver::macRunStoppedWhileWaiting()
{
    auto copy = std::make_shared<FakeApplication>(501);
    m_workspace->running.append(copy);
    std::stop_source stop;
    // The stop is requested during the third sleep (index 2), so the wait ends after three sleeps
    // without forcing the copy to quit or opening the app.
    m_clock.state().onSleep = [&](qsizetype index) {
        if (index == 2)
            stop.request_stop();
    };
    QS_AWAIT(session, start(sampleRequest(macDestination()), stop.get_token()));
    QVERIFY(!session);
    QVERIFY(session.error().isCancellation());
    QCOMPARE(m_clock.sleepCount(), 3);
    QVERIFY(m_workspace->opened.isEmpty());
    QCOMPARE(copy->forceTerminateRequests, 0);
}

void TestApplicationRunDriver::macOpenFailures()
{
    // The workspace's open error comes back wrapped unchanged in an ExecutionError.
    m_workspace->openError = WorkspaceError::launchFailed("/tmp/App.app", "Permission denied");
    QS_AWAIT(refused, start(sampleRequest(macDestination())));
    QVERIFY(!refused);
    QCOMPARE(refused.error(), ExecutionError{*m_workspace->openError});

    m_workspace->openError.reset();
    // With no error and no opened application, the driver reports executableNotLoadable.
    m_workspace->nextOpened.reset();
    QS_AWAIT(nothing, start(sampleRequest(macDestination())));
    QVERIFY(!nothing);
    QCOMPARE(nothing.error(), ExecutionError{WorkspaceError::executableNotLoadable()});
}

QS_REGISTER_TEST(TestApplicationRunDriver);
#include "tst_ApplicationRunDriver.moc"
