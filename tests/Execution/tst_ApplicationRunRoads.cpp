#include "Execution/ApplicationRunDriver.h"
#include "Execution/MacApplicationSession.h"
#include "Execution/StreamingProcessSession.h"
#include "Platform/LinuxWorkspace.h"
#include "Services/BuildService.h"
#include "StandinFixture.h"
#include "support/CoroutineTest.h"
#include "support/FakeClock.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>

using namespace std::chrono_literals;
using Phases = QList<ExecutionPhase>;

namespace {

// Reads a whole /proc entry of the given process, or returns an empty array when it cannot be
// opened (for instance once the process is gone), so a caller that polls it simply sees no match.
QByteArray procFile(qint32 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Build, install, launch, watch and stop the stand-in's sample app on each kind of destination.
class TestApplicationRunRoads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void simulatorRoad();
    void simulatorRunWithoutLaunchConfirmation();
    void appThatExitsAtOnce_data();
    void appThatExitsAtOnce();
    void stopDuringTheInstallInterruptsIt();
    void recordedInstalledAppList();
    void deviceRoad();
    void macRoad();

private:
    ExecutionRequest buildFor(const RunDestination &destination);
    std::unique_ptr<ApplicationRunDriver> makeDriver(ExecutionClock clock
                                                     = ExecutionClock::system());
    QCoro::Task<ExecutionDriver::StartResult> start(ApplicationRunDriver &driver,
                                                    const ExecutionRequest &request,
                                                    std::stop_token stopToken = {});

    std::unique_ptr<StandinRoot> m_root;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<LinuxWorkspace> m_workspace;
    // Every output chunk from start, in arrival order; cleared in init and again before a second
    // run in the same test.
    QString m_log;
    // Every phase the driver reports, in order.
    Phases m_phases;
    ProcessGuard m_guard;
};

void TestApplicationRunRoads::init()
{
    m_root = std::make_unique<StandinRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    m_folder = std::make_unique<QTemporaryDir>();
    m_workspace = std::make_unique<LinuxWorkspace>();
    m_log.clear();
    m_phases.clear();
    QJsonObject app = StandinFixture::appSection(*m_root);
    // The sample prints each of these variables, so a test can see which ones reached it; the
    // prefixed names are listed to prove they arrive unset.
    app.insert("printEnvironment",
               QJsonArray{"FOO", "SIMCTL_CHILD_FOO", "DEVICECTL_CHILD_FOO", "NSUnbufferedIO"});
    QVERIFY(StandinFixture::setSection(*m_root, "app", app));
    m_guard.arm();
}

void TestApplicationRunRoads::cleanup()
{
    // The workspace ends the viewer and the Mac apps it opened.
    m_workspace.reset();
    // Runs after the workspace reset above, so only processes still alive after that count as
    // leaks.
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

// Builds the sample for the destination and stops the whole test run with qFatal on failure, since
// no test here can go on without a product.
ExecutionRequest TestApplicationRunRoads::buildFor(const RunDestination &destination)
{
    ExecutionRequest request;
    request.configuration = StandinFixture::configuration(*m_root, destination);
    BuildService service(AppPaths(m_folder->path()));
    auto product = QuillstemTest::runTask(service.build(request.configuration));
    // An empty outer value means runTask gave up waiting; a failed inner value carries the build
    // error.
    if (!product || !*product)
        qFatal("the sample did not build: %s",
               product ? qPrintable(product->error().description()) : "timed out");
    request.product = **product;
    // One argument holds a space, to prove each argument reaches the app as one word.
    request.arguments = {"-flag", "two words"};
    request.environment = {{"FOO", "1"}};
    return request;
}

std::unique_ptr<ApplicationRunDriver> TestApplicationRunRoads::makeDriver(ExecutionClock clock)
{
    ApplicationRunDriver::Collaborators collaborators;
    collaborators.workspace = m_workspace.get();
    // Built from the same system paths the tests use to rebuild the expected command lines.
    collaborators.commandFactory = ExecutionCommandFactory(m_root->systemPaths());
    collaborators.clock = std::move(clock);
    return std::make_unique<ApplicationRunDriver>(std::move(collaborators));
}

// Wraps driver.start so all text goes to m_log, whatever its stream, and all phases go to
// m_phases; the default stop token never requests a stop.
QCoro::Task<ExecutionDriver::StartResult> TestApplicationRunRoads::start(
        ApplicationRunDriver &driver, const ExecutionRequest &request, std::stop_token stopToken)
{
    return driver.start(
            request,
            [this](CommandOutputStream, const QString &text) { m_log += text; },
            [this](ExecutionPhase phase) { m_phases.append(phase); },
            stopToken);
}

void TestApplicationRunRoads::simulatorRoad()
{
    ExecutionRequest request = buildFor(StandinFixture::simulator());
    const auto driver = makeDriver();
    QS_AWAIT(started, start(*driver, request));
    QVERIFY_EXPECTED(started);
    const auto session = *started;
    QCOMPARE(m_phases, (Phases{ExecutionPhase::install, ExecutionPhase::launch}));

    // The launch command line, an empty line, then the console: the announcement first.
    const Command launch
            = ExecutionCommandFactory(m_root->systemPaths()).simulatorLaunchCommand(request);
    // Echo of the launch command, a blank line, then the bundle identifier with a number; that
    // number must equal the session's process identifier.
    const QRegularExpression announcement("\\$ "
                                          + QRegularExpression::escape(launch.displayString())
                                          + "\n\ncom\\.example\\.SampleApp: (\\d+)\n");
    const auto match = announcement.match(m_log);
    QVERIFY2(match.hasMatch(), qPrintable(m_log));
    QCOMPARE(session->processIdentifier(), std::optional<qint32>(match.captured(1).toInt()));
    QVERIFY(m_log.contains("$ " + m_root->pathOf("/usr/bin/xcrun") + " simctl boot "
                           + StandinFixture::simulatorUdid + "\n"));
    QVERIFY(m_log.contains("Monitoring boot status for iPhone 16"));

    // The app got the arguments as they were and the environment without its prefix.
    QVERIFY(QuillstemTest::waitUntil([&] { return m_log.contains("Ready\n"); }));
    QVERIFY(m_log.contains(
            "SampleApp arguments: [-flag] [two words]\nFOO=1\nSIMCTL_CHILD_FOO unset\n"));
    // The request set only FOO, so this value is added on the way to the app.
    QVERIFY(m_log.contains("NSUnbufferedIO=YES\n"));

    // The device viewer runs and is in front.
    const auto viewers = m_workspace->runningApplications("com.apple.iphonesimulator");
    QCOMPARE(viewers.size(), 1);
    QVERIFY(viewers.first()->isActive());

    QVERIFY(QuillstemTest::runTask(session->stop()));
    QVERIFY(session->hasEnded());
    QS_AWAIT(termination, session->waitForExit());
    // stop() ends the app by interrupt, while forceStop() below ends it by termination.
    QCOMPARE(termination.terminationStatus, std::optional<qint32>(SIGINT));
    QVERIFY(termination.standardOutput.contains("Loaded 3 sample items"));

    // Again, on the simulator that is booted now, removing the earlier installation first.
    m_log.clear();
    // The second run meets a simulator that is already booted: the boot error is logged but does
    // not fail the start.
    request.configuration.uninstallSimulatorAppBeforeRun = true;
    QS_AWAIT(again, start(*driver, request));
    QVERIFY_EXPECTED(again);
    QVERIFY(m_log.contains("Unable to boot device in current state: Booted"));
    QVERIFY(m_log.contains("\nRemoved the existing installation of com.example.SampleApp.\n$ "));
    // Still one viewer: the second run reuses the one that is open.
    QCOMPARE(m_workspace->runningApplications("com.apple.iphonesimulator").size(), 1);
    QVERIFY(QuillstemTest::runTask((*again)->forceStop()));
    QS_AWAIT(forced, (*again)->waitForExit());
    QCOMPARE(forced.terminationStatus, std::optional<qint32>(SIGTERM));
}

// The app never prints its announcement, so the start must time out and leave no process or viewer
// behind.
void TestApplicationRunRoads::simulatorRunWithoutLaunchConfirmation()
{
    QJsonObject app = StandinFixture::appSection(*m_root);
    app.insert("noLaunchConfirmation", true);
    QVERIFY(StandinFixture::setSection(*m_root, "app", app));
    const ExecutionRequest request = buildFor(StandinFixture::simulator());
    FakeClock clock;
    // Time passes only once the app has printed all it will print.
    clock.state().holdUntil = [&] {
        return m_log.contains("Ready\n") || FakeClock::hasNoChildProcesses();
    };
    const auto driver = makeDriver(clock.clock());
    QS_AWAIT(started, start(*driver, request));
    QVERIFY(!started);
    QCOMPARE(started.error().description(),
             QStringLiteral("Timed out waiting for xcrun to produce the expected launch "
                            "confirmation for com.example.SampleApp:."));
    // 300 polls of 50 ms: 15 seconds of simulated time spent waiting for the confirmation.
    QCOMPARE(clock.sleepsOf(50ms), 300);
    // The session was stopped before the failure came back.
    QVERIFY(clock.sleeps().contains(std::chrono::milliseconds(1s))
            || FakeClock::hasNoChildProcesses());
    QVERIFY(QuillstemTest::waitUntil([] { return FakeClock::hasNoChildProcesses(); }));
    QVERIFY(m_workspace->runningApplications("com.apple.iphonesimulator").isEmpty());
}

// Two ways an app can end before it is running: it exits with status 3 after confirming, or it
// exits with status 0 without confirming.
void TestApplicationRunRoads::appThatExitsAtOnce_data()
{
    QTest::addColumn<bool>("confirms");
    QTest::addColumn<int>("status");
    QTest::newRow("status 3 after the announcement: the launch fails at once") << true << 3;
    QTest::newRow("status 0 without an announcement") << false << 0;
}

void TestApplicationRunRoads::appThatExitsAtOnce()
{
    QFETCH(bool, confirms);
    QFETCH(int, status);
    QJsonObject app = StandinFixture::appSection(*m_root);
    app.insert("runsUntilStopped", false);
    app.insert("exitStatus", status);
    app.insert("noLaunchConfirmation", !confirms);
    QVERIFY(StandinFixture::setSection(*m_root, "app", app));
    const ExecutionRequest request = buildFor(StandinFixture::simulator());
    // The early window lasts until the launch tool is gone, however slow the machine.
    FakeClock clock;
    // Simulated time stands still until the launch tool has exited, so the early exit is always
    // seen inside the window.
    clock.state().holdUntil = &FakeClock::hasNoChildProcesses;
    const auto driver = makeDriver(clock.clock());
    QS_AWAIT(started, start(*driver, request));
    QVERIFY(!started);
    // With a non-zero status the failure is the command error itself, and its text holds the app's
    // output up to "Ready".
    if (status != 0) {
        const auto *error = started.error().as<CommandRunnerError>();
        QVERIFY(error);
        QCOMPARE(error->kind, CommandRunnerError::Kind::nonZeroExit);
        QCOMPARE(error->result->terminationStatus, status);
        QVERIFY(error->description().startsWith("com.example.SampleApp: "));
        QVERIFY(error->description().contains("Ready"));
        return;
    }
    QVERIFY(started.error().description().startsWith(
            "xcrun exited with status 0 before producing the expected launch confirmation for "
            "com.example.SampleApp:.\n"
            "SampleApp arguments: [-flag] [two words]\n"));
}

void TestApplicationRunRoads::stopDuringTheInstallInterruptsIt()
{
    const QString signalLog = m_folder->filePath("install-signals.log");
    QVERIFY(m_root->setAnswer("simctl install",
                              QJsonObject{{"delayMilliseconds", 60000},
                                          {"signalLog", signalLog},
                                          {"interrupt", "exit"},
                                          {"interruptExitStatus", 130},
                                          // said once the tool listens for the interrupt
                                          {"earlyOutput", "Installing\n"}}));
    const ExecutionRequest request = buildFor(StandinFixture::simulator());
    const auto driver = makeDriver();
    std::stop_source stop;
    auto task = start(*driver, request, stop.get_token());
    // "Installing" is printed only once the tool listens for the interrupt, so stopping earlier
    // could miss it.
    QVERIFY(QuillstemTest::waitUntil([&] { return m_log.contains("Installing\n"); }));
    stop.request_stop();
    QS_AWAIT(started, std::move(task));
    QVERIFY(!started);
    QVERIFY(started.error().isCancellation());
    // The launch phase is never reached.
    QCOMPARE(m_phases, Phases{ExecutionPhase::install});
    QFile log(signalLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // One interrupt alone ended the install, with no termination after it.
    QCOMPARE(log.readAll(), QByteArray("INT\n"));
}

void TestApplicationRunRoads::recordedInstalledAppList()
{
    // A list recorded from a simulator that had another app installed: nothing to remove.
    QVERIFY(m_root->setAnswer(
            "simctl listapps",
            QJsonObject{{"standardOutputFile", executionTestData("listapps-with-app.txt")}}));
    ExecutionRequest request = buildFor(StandinFixture::simulator());
    request.configuration.uninstallSimulatorAppBeforeRun = true;
    const auto driver = makeDriver();
    QS_AWAIT(started, start(*driver, request));
    QVERIFY_EXPECTED(started);
    // The listing finds no copy of the sample, so the log gives that verdict and goes straight on
    // to the next command.
    QVERIFY(m_log.contains(" simctl listapps " + StandinFixture::simulatorUdid
                           + "\nNo existing installation of com.example.SampleApp was found.\n$ "));
    // The other installed app in the recording must never show up in the log.
    QVERIFY(!m_log.contains("com.apple.Bridge"));
    QVERIFY(QuillstemTest::runTask((*started)->stop()));
}

void TestApplicationRunRoads::deviceRoad()
{
    const ExecutionRequest request = buildFor(StandinFixture::device());
    const auto driver = makeDriver();
    QS_AWAIT(started, start(*driver, request));
    QVERIFY_EXPECTED(started);
    const auto session = *started;
    QCOMPARE(m_phases, (Phases{ExecutionPhase::install, ExecutionPhase::launch}));
    // A device run reports no process identifier.
    QCOMPARE(session->processIdentifier(), std::nullopt);

    const ExecutionCommandFactory factory(m_root->systemPaths());
    const QString install = "$ " + factory.deviceInstallCommand(request).displayString() + "\n";
    const QString launch = "$ " + factory.deviceLaunchCommand(request).displayString() + "\n\n";
    // The install echo is the very first text in the log.
    QVERIFY(m_log.startsWith(install));
    QVERIFY(m_log.contains("App installed:\n\u2022 bundleID: com.example.SampleApp\n"));
    QVERIFY(QuillstemTest::waitUntil([&] { return m_log.contains("Ready\n"); }));
    const qsizetype launchAt = m_log.indexOf(launch);
    // The launch echo comes after the install output, and the launch message comes after that
    // echo.
    QVERIFY(launchAt > 0);
    QVERIFY(m_log.indexOf("Launched application with com.example.SampleApp bundle identifier.")
            > launchAt);
    QVERIFY(m_log.contains("SampleApp arguments: [-flag] [two words]\nFOO=1\n"));
    QVERIFY(m_log.contains("DEVICECTL_CHILD_FOO unset\n"));
    // No viewer for a device.
    QVERIFY(m_workspace->runningApplications("com.apple.iphonesimulator").isEmpty());

    QVERIFY(QuillstemTest::runTask(session->stop()));
    QVERIFY(session->hasEnded());
}

// A Mac run goes through the workspace instead of a command, so no command text is logged and only
// the launch phase is reported.
void TestApplicationRunRoads::macRoad()
{
    const ExecutionRequest request = buildFor(StandinFixture::mac());
    const auto driver = makeDriver();
    QS_AWAIT(first, start(*driver, request));
    QVERIFY_EXPECTED(first);
    QCOMPARE(m_phases, Phases{ExecutionPhase::launch});
    QVERIFY(m_log.isEmpty());
    QVERIFY(dynamic_cast<MacApplicationSession *>(first->get()));
    const qint32 pid = *(*first)->processIdentifier();
    // Arguments and environment reach the app exactly, through the workspace, unprefixed.
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return procFile(pid, "cmdline").contains("two words"); }));
    // Entry 0 of cmdline is the program itself; the next two must be the request's arguments,
    // unchanged.
    QCOMPARE(procFile(pid, "cmdline").split('\0').mid(1, 2),
             QList<QByteArray>({"-flag", "two words"}));
    // The length is given because the literal holds a NUL: the app's environment is exactly FOO=1
    // and nothing else.
    QCOMPARE(procFile(pid, "environ"), QByteArray("FOO=1\0", 6));

    // A second run asks the running copy to quit first.
    m_phases.clear();
    // Starting again while the first copy runs must end that copy and leave one running instance
    // with a new identifier.
    QS_AWAIT(second, start(*driver, request));
    QVERIFY_EXPECTED(second);
    QVERIFY(QuillstemTest::waitUntil([&] { return (*first)->hasEnded(); }));
    QVERIFY(*(*second)->processIdentifier() != pid);
    QCOMPARE(m_workspace->runningApplications(StandinFixture::bundleIdentifier).size(), 1);

    QVERIFY(QuillstemTest::runTask((*second)->stop()));
    QVERIFY((*second)->hasEnded());
    QS_AWAIT(termination, (*second)->waitForExit());
    // A stopped Mac app reports a default termination, with no status.
    QCOMPARE(termination, ExecutionTermination{});
}

QS_REGISTER_TEST(TestApplicationRunRoads);
#include "tst_ApplicationRunRoads.moc"
