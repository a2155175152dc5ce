// Two roads through the run coordinator against the stand-in toolchain, each beside the least the
// same tools take on their own:
//   - a build-only operation, from RunCoordinator::start until it is idle again, beside the two
//     stand-in xcodebuild commands it runs (the build and the build settings query) run back to
//     back; goal: at most 3 times as long;
//   - a run on a simulator, from RunCoordinator::start to the launch confirmation of the sample
//     app (the moment the coordinator publishes "running"), beside a shell script that runs the
//     same stand-in commands back to back and stops its clock when the launch tool announces the
//     app; goal: at most 1.2 times as long once the fixed waits the run driver and its launch
//     session ask for (the window for an early exit, the polls for the confirmation) are taken
//     out, since the script has none.
// Both coordinator roads run with an empty history and with a full one (100 records and their
// logs). What is left above the tools' own time is the road's cost: the history and log writes,
// the stage records, the scheme reading, the device viewer and the hand-overs between steps.
//
// Measure on a Release build:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DQUILLSTEM_BUILD_BENCHMARKS=ON -DQUILLSTEM_BUILD_TESTS=OFF
//   cmake --build build/release --target xcode-standin bench_RunCoordinator
//   build/release/bench/bench_RunCoordinator
//
// The stand-in is looked up beside the benchmark's build folder; QUILLSTEM_STANDIN names another.
#include "Execution/ApplicationRunDriver.h"
#include "Execution/ExecutionCommandFactory.h"
#include "Execution/ExecutionDriverRegistry.h"
#include "Platform/ChildReaper.h"
#include "Platform/LinuxWorkspace.h"
#include "Services/BuildService.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <benchmark/benchmark.h>

namespace {

constexpr int waitLimitMilliseconds = 60000;

QString standinPath()
{
    const QString configured = qEnvironmentVariable("QUILLSTEM_STANDIN");
    if (!configured.isEmpty())
        return configured;
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../tools/xcode-standin/xcode-standin"));
}

QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString shellLine(const Command &command)
{
    QStringList words{shellQuoted(command.executableURL.toLocalFile())};
    for (const QString &argument : command.arguments)
        words << shellQuoted(argument);
    return words.join(QLatin1Char(' '));
}

// A system root of the stand-in and the sample project as a configuration on a simulator.
struct Root
{
    QTemporaryDir folder;
    QString path;
    RunnerConfiguration configuration;
    bool valid = false;

    Root()
    {
        path = QDir(folder.path()).canonicalPath();
        QProcess makeRoot;
        makeRoot.start(standinPath(), {QStringLiteral("make-root"), path});
        if (!makeRoot.waitForFinished(-1) || makeRoot.exitCode() != 0) {
            std::fprintf(stderr,
                         "xcode-standin make-root failed; is it built at %s?\n",
                         qPrintable(standinPath()));
            return;
        }
        QFile stateFile(path + QStringLiteral("/var/xcode-standin/state.json"));
        if (!stateFile.open(QIODevice::ReadOnly))
            return;
        QJsonObject simulator;
        for (const QJsonValue &entry : QJsonDocument::fromJson(stateFile.readAll())
                                               .object()
                                               .value(QLatin1String("simulators"))
                                               .toArray()) {
            if (entry.toObject().value(QLatin1String("isAvailable")).toBool()) {
                simulator = entry.toObject();
                break;
            }
        }
        configuration.id = QUuid::createUuid();
        configuration.name = QStringLiteral("SampleApp");
        configuration.xcode.appPath = path + QStringLiteral("/Applications/Xcode.app");
        configuration.xcode.developerDirectory
                = configuration.xcode.appPath + QStringLiteral("/Contents/Developer");
        configuration.xcode.version = QStringLiteral("16.4");
        configuration.xcode.buildVersion = QStringLiteral("16F6");
        configuration.xcode.isCurrent = true;
        configuration.container.path
                = path + QStringLiteral("/Projects/SampleApp/SampleApp.xcodeproj");
        configuration.container.kind = ProjectContainerKind::project;
        configuration.scheme = QStringLiteral("SampleApp");
        configuration.buildConfiguration = QStringLiteral("Debug");
        configuration.destination.identifier = simulator.value(QLatin1String("udid")).toString();
        configuration.destination.name = simulator.value(QLatin1String("name")).toString();
        configuration.destination.platform = QStringLiteral("iOS Simulator");
        configuration.destination.isEligible = true;
        configuration.inheritsSchemeLaunchSettings = true;
        valid = !configuration.destination.identifier.isEmpty();
    }
};

Root &root()
{
    static Root instance;
    return instance;
}

// Means of the measured iterations, for the ratios printed at the end.
struct Means
{
    double runToLaunch[2] = {0, 0}; // by history: empty, full
    double runFixedWaits[2] = {0, 0};
    double buildToIdle[2] = {0, 0};
    double script = 0;
    double toolsOfABuild = 0;
} s_means;

constexpr int fullHistory = 100;

// The fixed waits the run driver and its launch session ask for (the launch session's window for
// an early failure, the polls for the launch confirmation) are part of the run itself, not overhead
// of the coordinator: the run driver's clock adds up what they asked for.
QCoro::Task<> countedSleep(ExecutionClock::Sleep sleep,
                           std::shared_ptr<std::chrono::nanoseconds> slept,
                           std::chrono::milliseconds duration)
{
    *slept += duration;
    co_await sleep(duration);
}

bool waitFor(RunCoordinator &coordinator, const std::function<bool()> &done)
{
    if (done())
        return true;
    QEventLoop loop;
    QObject::connect(&coordinator, &RunCoordinator::activityChanged, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(waitLimitMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// An application folder whose history holds `records` finished records, each with its log.
void fillHistory(const AppPaths &paths, const RunnerConfiguration &configuration, int records)
{
    if (records == 0)
        return;
    RunnerOperationStore history(paths);
    RunLogStore logs(paths);
    for (int i = 0; i < records; ++i) {
        const RunnerOperation operation{QUuid::createUuid(),
                                        RunnerWorkflowKind::run,
                                        configuration.id,
                                        configuration.name,
                                        QDateTime::currentDateTimeUtc(),
                                        false};
        history.begin(operation, configuration);
        history.updateRecord(operation.id, [](RunnerOperationRecord &record) {
            record.complete(RunnerOperationOutcome::succeeded,
                            QDateTime::currentDateTimeUtc(),
                            QStringLiteral("Run succeeded."));
        });
        logs.begin(operation.id, configuration);
        logs.append(QString(4000, QLatin1Char('x')) + QLatin1Char('\n'));
        logs.setComplete(true);
        logs.flush();
    }
    logs.pruneOperationLogs();
    logs.waitForFiles();
    history.waitForWrites();
}

// The coordinator with its stores over a fresh application folder and the stand-in's tools.
struct Road
{
    QTemporaryDir folder;
    AppPaths paths{folder.path()};
    std::unique_ptr<RunLogStore> logStore;
    std::unique_ptr<RunnerOperationStore> operationStore;
    LinuxWorkspace workspace;
    std::shared_ptr<std::chrono::nanoseconds> slept = std::make_shared<std::chrono::nanoseconds>(0);
    std::unique_ptr<RunCoordinator> coordinator;

    Road(const Root &stand, int historyRecords)
    {
        fillHistory(paths, stand.configuration, historyRecords);
        logStore = std::make_unique<RunLogStore>(paths);
        operationStore = std::make_unique<RunnerOperationStore>(paths);
        ApplicationRunDriver::Collaborators collaborators;
        collaborators.workspace = &workspace;
        collaborators.commandFactory = ExecutionCommandFactory(SystemPaths(stand.path));
        const ExecutionClock system = ExecutionClock::system();
        collaborators.clock = ExecutionClock{
                [sleep = system.sleep, slept = slept](std::chrono::milliseconds duration) {
                    return countedSleep(sleep, slept, duration);
                },
                system.now};
        RunCoordinator::Services services;
        services.logStore = logStore.get();
        services.operationStore = operationStore.get();
        services.buildService = std::make_shared<BuildService>(paths);
        services.driverRegistry
                = std::make_shared<ExecutionDriverRegistry>(QList<std::shared_ptr<ExecutionDriver>>{
                        std::make_shared<ApplicationRunDriver>(std::move(collaborators))});
        services.failureNotificationsEnabled = [] {
            return false;
        };
        coordinator = std::make_unique<RunCoordinator>(std::move(services));
    }
};

int historyIndex(const benchmark::State &state)
{
    return state.range(0) == 0 ? 0 : 1;
}

// Starts an operation as an agent would and waits until `done` holds; false when it did not
// start or never got there.
bool startAndWait(RunCoordinator &coordinator,
                  const Root &stand,
                  RunnerWorkflowKind kind,
                  const std::function<bool()> &done)
{
    const auto id = coordinator.start(stand.configuration,
                                      kind,
                                      ExecutionMode::run,
                                      RunnerOperationOrigin::commandLine,
                                      true);
    return id && waitFor(coordinator, done);
}

void BM_CoordinatorStartToLaunch(benchmark::State &state)
{
    Root &stand = root();
    if (!stand.valid) {
        state.SkipWithError("no stand-in root");
        return;
    }
    Road road(stand, int(state.range(0)));
    RunCoordinator &coordinator = *road.coordinator;
    double total = 0;
    double fixedWaits = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        *road.slept = {};
        const bool launched = startAndWait(coordinator, stand, RunnerWorkflowKind::run, [&] {
            return !coordinator.activity().isBusy()
                    || coordinator.activity().kind() == RunnerActivity::Kind::running;
        });
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!launched || coordinator.activity().kind() != RunnerActivity::Kind::running) {
            state.SkipWithError(qPrintable(QStringLiteral("the run did not launch: %1")
                                                   .arg(coordinator.activity().statusMessage())));
            coordinator.forceStop();
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        fixedWaits += double(road.slept->count()) / 1e9;
        coordinator.stop();
        waitFor(coordinator, [&] { return !coordinator.activity().isBusy(); });
    }
    if (state.iterations() > 0) {
        s_means.runToLaunch[historyIndex(state)] = total / double(state.iterations());
        s_means.runFixedWaits[historyIndex(state)] = fixedWaits / double(state.iterations());
        state.counters["fixed waits ms"] = s_means.runFixedWaits[historyIndex(state)] * 1e3;
    }
}
BENCHMARK(BM_CoordinatorStartToLaunch)
        ->ArgName("history")
        ->Arg(0)
        ->Arg(fullHistory)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(10);

void BM_CoordinatorBuildOnlyStartToIdle(benchmark::State &state)
{
    Root &stand = root();
    if (!stand.valid) {
        state.SkipWithError("no stand-in root");
        return;
    }
    Road road(stand, int(state.range(0)));
    RunCoordinator &coordinator = *road.coordinator;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bool ended = startAndWait(coordinator, stand, RunnerWorkflowKind::build, [&] {
            return !coordinator.activity().isBusy();
        });
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!ended || !coordinator.lastCompletion()
            || coordinator.lastCompletion()->outcome != RunnerOperationOutcome::succeeded) {
            state.SkipWithError("the build did not succeed");
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (state.iterations() > 0)
        s_means.buildToIdle[historyIndex(state)] = total / double(state.iterations());
}
BENCHMARK(BM_CoordinatorBuildOnlyStartToIdle)
        ->ArgName("history")
        ->Arg(0)
        ->Arg(fullHistory)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);

// The two commands of a build-only operation, started one after the other as the build service
// starts them, their output read to the end.
void BM_StandinBuildToolsAlone(benchmark::State &state)
{
    Root &stand = root();
    if (!stand.valid) {
        state.SkipWithError("no stand-in root");
        return;
    }
    QTemporaryDir derivedData;
    const QList<Command> commands{
            BuildService::xcodebuildCommand(
                    stand.configuration,
                    derivedData.path(),
                    BuildService::buildActionArguments(stand.configuration)),
            BuildService::xcodebuildCommand(stand.configuration,
                                            derivedData.path(),
                                            BuildService::settingsActionArguments())};
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const Command &command : commands) {
            QProcess process;
            QProcessEnvironment environment;
            for (auto it = command.environment.cbegin(); it != command.environment.cend(); ++it)
                environment.insert(it.key(), it.value());
            process.setProcessEnvironment(environment);
            if (command.currentDirectoryURL)
                process.setWorkingDirectory(command.currentDirectoryURL->toLocalFile());
            process.start(command.executableURL.toLocalFile(), command.arguments);
            process.waitForFinished(-1);
            (void)process.readAll();
            if (process.exitCode() != 0) {
                state.SkipWithError("a stand-in command failed");
                return;
            }
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (state.iterations() > 0)
        s_means.toolsOfABuild = total / double(state.iterations());
}
BENCHMARK(BM_StandinBuildToolsAlone)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);

// The same commands the coordinator's services run, in one script: build, the settings query,
// boot, wait until booted, install, launch with the console attached until the announcement.
// Where the build puts the application, as the settings query tells: asked once, before timing.
QString builtApplication(const RunnerConfiguration &configuration, const QString &derivedData)
{
    const Command query = BuildService::xcodebuildCommand(
            configuration, derivedData, BuildService::settingsActionArguments());
    QProcess process;
    QProcessEnvironment environment;
    for (auto it = query.environment.cbegin(); it != query.environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(query.currentDirectoryURL.value_or(QUrl()).toLocalFile());
    process.start(query.executableURL.toLocalFile(), query.arguments);
    process.waitForFinished(-1);
    const auto records
            = BuildService::parseBuildSettings(QString::fromUtf8(process.readAllStandardOutput()));
    if (!records)
        return {};
    const auto chosen = BuildService::runnableBuildSettings(
            *records, configuration.destination, configuration.scheme);
    if (!chosen)
        return {};
    return chosen->settings.value(QStringLiteral("TARGET_BUILD_DIR")) + QLatin1Char('/')
            + chosen->settings.value(QStringLiteral("FULL_PRODUCT_NAME"));
}

// The launch tool's output goes to the file named by the script's first argument: a file of its
// own for each run, so that the wait can never match an announcement of an earlier run (and send
// its interrupt before the launch tool could forward it).
QString script(const Root &stand, const QString &derivedData)
{
    const RunnerConfiguration &configuration = stand.configuration;
    const ExecutionCommandFactory factory{SystemPaths(stand.path)};
    ExecutionRequest request;
    request.configuration = configuration;
    request.product.bundleIdentifier = QStringLiteral("com.example.SampleApp");
    const QString app = builtApplication(configuration, derivedData);
    const QString udid = configuration.destination.identifier;
    QStringList lines{
            QStringLiteral("set -e"),
            QStringLiteral("export DEVELOPER_DIR=")
                    + shellQuoted(configuration.xcode.developerDirectory),
            QStringLiteral("cd ")
                    + shellQuoted(QFileInfo(configuration.container.path).absolutePath()),
            QStringLiteral("started=$(date +%s%N)"),
            shellLine(BuildService::xcodebuildCommand(
                    configuration, derivedData, BuildService::buildActionArguments(configuration)))
                    + QStringLiteral(" >/dev/null"),
            shellLine(BuildService::xcodebuildCommand(
                    configuration, derivedData, BuildService::settingsActionArguments()))
                    + QStringLiteral(" >/dev/null"),
            shellLine(factory.xcrunCommand({QStringLiteral("simctl"), QStringLiteral("boot"), udid},
                                           configuration))
                    + QStringLiteral(" >/dev/null 2>&1 || true"),
            shellLine(factory.xcrunCommand({QStringLiteral("simctl"),
                                            QStringLiteral("bootstatus"),
                                            udid,
                                            QStringLiteral("-b")},
                                           configuration))
                    + QStringLiteral(" >/dev/null"),
            shellLine(factory.xcrunCommand(
                    {QStringLiteral("simctl"), QStringLiteral("install"), udid, app},
                    configuration))
                    + QStringLiteral(" >/dev/null"),
            QStringLiteral("rm -f \"$1\""),
            QStringLiteral("NSUnbufferedIO=YES ")
                    + shellLine(factory.simulatorLaunchCommand(request))
                    + QStringLiteral(" >\"$1\" 2>&1 &"),
            QStringLiteral("launcher=$!"),
            QStringLiteral(
                    "until grep -q '^com.example.SampleApp: ' \"$1\" 2>/dev/null; do :; done"),
            QStringLiteral("echo $(( $(date +%s%N) - started ))"),
            QStringLiteral("kill -INT $launcher; wait $launcher || true"),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void BM_ShellScriptSameCommands(benchmark::State &state)
{
    Root &stand = root();
    if (!stand.valid) {
        state.SkipWithError("no stand-in root");
        return;
    }
    QTemporaryDir folder;
    const QString derivedData = folder.filePath(QStringLiteral("DerivedData"));
    const QString text = script(stand, derivedData);
    double total = 0;
    int run = 0;
    for (auto _ : state) {
        QProcess shell;
        const QString launchOutput = folder.filePath(QStringLiteral("launch-%1.log").arg(++run));
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), text, QStringLiteral("sh"), launchOutput});
        shell.waitForFinished(-1);
        bool ok = false;
        const qint64 nanoseconds
                = QString::fromUtf8(shell.readAllStandardOutput()).trimmed().toLongLong(&ok);
        if (!ok || shell.exitCode() != 0) {
            state.SkipWithError(
                    qPrintable(QStringLiteral("the script failed: %1")
                                       .arg(QString::fromUtf8(shell.readAllStandardError()))));
            break;
        }
        const double seconds = double(nanoseconds) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (state.iterations() > 0)
        s_means.script = total / double(state.iterations());
}
BENCHMARK(BM_ShellScriptSameCommands)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ChildReaper childReaper;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char *histories[] = {"empty history", "full history"};
    for (int history = 0; history < 2; ++history) {
        if (s_means.buildToIdle[history] > 0 && s_means.toolsOfABuild > 0) {
            const double ratio = s_means.buildToIdle[history] / s_means.toolsOfABuild;
            std::printf("build-only start to idle, %s: %.1f ms, the stand-in's two commands alone "
                        "%.1f ms: ratio %.2f (goal <= 3) %s\n",
                        histories[history],
                        s_means.buildToIdle[history] * 1e3,
                        s_means.toolsOfABuild * 1e3,
                        ratio,
                        ratio <= 3 ? "met" : "MISSED");
        }
    }
    for (int history = 0; history < 2; ++history) {
        if (s_means.runToLaunch[history] > 0 && s_means.script > 0) {
            const double withoutWaits
                    = s_means.runToLaunch[history] - s_means.runFixedWaits[history];
            const double ratio = withoutWaits / s_means.script;
            std::printf(
                    "run start to launch confirmation, %s: %.1f ms (%.1f ms of it the run "
                    "driver's fixed waits), shell script %.1f ms: ratio %.2f, without the fixed "
                    "waits %.2f (goal <= 1.2) %s\n",
                    histories[history],
                    s_means.runToLaunch[history] * 1e3,
                    s_means.runFixedWaits[history] * 1e3,
                    s_means.script * 1e3,
                    s_means.runToLaunch[history] / s_means.script,
                    ratio,
                    ratio <= 1.2 ? "met" : "MISSED");
        }
    }
    return 0;
}
