// From RunCoordinator::start to the launch confirmation of the stand-in's sample app on a
// simulator (the moment the coordinator publishes "running"), beside a shell script that runs the
// same stand-in commands back to back and stops its clock when the launch tool announces the app.
// The ratios printed at the end are the coordinator's time over the script's, as measured and
// without the fixed waits the run driver and its launch session ask for (the script has none);
// what is left above 1 is the road's own cost: the history and log writes, the stage records,
// the scheme reading, the device viewer and the hand-overs between the steps.
//
//   cmake --preset dev && cmake --build --preset dev --target bench_RunCoordinator xcode-standin
//   build/dev/bench/bench_RunCoordinator
//
// The stand-in is looked up beside the benchmark's build folder; QUILLSTEM_STANDIN names another.
#include "Execution/ApplicationRunDriver.h"
#include "Execution/ExecutionCommandFactory.h"
#include "Execution/ExecutionDriverRegistry.h"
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

double s_coordinatorSeconds = 0;
double s_fixedWaitSeconds = 0;
double s_scriptSeconds = 0;

// The fixed waits the run driver and its launch session ask for (the launch session's window for
// an early failure, the polls for the launch confirmation) are part of the product, not overhead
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

void BM_CoordinatorStartToLaunch(benchmark::State &state)
{
    Root &stand = root();
    if (!stand.valid) {
        state.SkipWithError("no stand-in root");
        return;
    }
    QTemporaryDir folder;
    const AppPaths paths(folder.path());
    RunLogStore logStore(paths);
    RunnerOperationStore operationStore(paths);
    LinuxWorkspace workspace;
    ApplicationRunDriver::Collaborators collaborators;
    collaborators.workspace = &workspace;
    collaborators.commandFactory = ExecutionCommandFactory(SystemPaths(stand.path));
    const ExecutionClock system = ExecutionClock::system();
    const auto slept = std::make_shared<std::chrono::nanoseconds>(0);
    collaborators.clock
            = ExecutionClock{[sleep = system.sleep, slept](std::chrono::milliseconds duration) {
                                 return countedSleep(sleep, slept, duration);
                             },
                             system.now};
    RunCoordinator::Services services;
    services.logStore = &logStore;
    services.operationStore = &operationStore;
    services.buildService = std::make_shared<BuildService>(paths);
    services.driverRegistry
            = std::make_shared<ExecutionDriverRegistry>(QList<std::shared_ptr<ExecutionDriver>>{
                    std::make_shared<ApplicationRunDriver>(std::move(collaborators))});
    services.failureNotificationsEnabled = [] {
        return false;
    };
    RunCoordinator coordinator(std::move(services));

    double total = 0;
    double fixedWaits = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        *slept = {};
        const auto id = coordinator.start(stand.configuration,
                                          RunnerWorkflowKind::run,
                                          ExecutionMode::run,
                                          RunnerOperationOrigin::commandLine,
                                          true);
        const bool launched
                = id && waitFor(coordinator, [&] {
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
        fixedWaits += double(slept->count()) / 1e9;
        coordinator.stop();
        waitFor(coordinator, [&] { return !coordinator.activity().isBusy(); });
    }
    if (state.iterations() > 0) {
        s_coordinatorSeconds = total / double(state.iterations());
        s_fixedWaitSeconds = fixedWaits / double(state.iterations());
        state.counters["fixed waits ms"] = s_fixedWaitSeconds * 1e3;
    }
}
BENCHMARK(BM_CoordinatorStartToLaunch)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(10);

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

QString script(const Root &stand, const QString &derivedData, const QString &launchOutput)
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
            QStringLiteral("NSUnbufferedIO=YES ")
                    + shellLine(factory.simulatorLaunchCommand(request)) + QStringLiteral(" >")
                    + shellQuoted(launchOutput) + QStringLiteral(" 2>&1 &"),
            QStringLiteral("launcher=$!"),
            QStringLiteral("until grep -q '^com.example.SampleApp: ' ") + shellQuoted(launchOutput)
                    + QStringLiteral("; do :; done"),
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
    const QString text = script(stand, derivedData, folder.filePath(QStringLiteral("launch.log")));
    double total = 0;
    for (auto _ : state) {
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), text});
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
        s_scriptSeconds = total / double(state.iterations());
}
BENCHMARK(BM_ShellScriptSameCommands)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (s_coordinatorSeconds > 0 && s_scriptSeconds > 0) {
        const double withoutWaits = s_coordinatorSeconds - s_fixedWaitSeconds;
        std::printf("start to launch confirmation: coordinator %.1f ms (%.1f ms of it the run "
                    "driver's fixed waits), "
                    "shell script %.1f ms\n",
                    s_coordinatorSeconds * 1e3,
                    s_fixedWaitSeconds * 1e3,
                    s_scriptSeconds * 1e3);
        std::printf("ratio coordinator / script: %.2f; without the fixed waits: %.2f\n",
                    s_coordinatorSeconds / s_scriptSeconds,
                    withoutWaits / s_scriptSeconds);
    }
    return 0;
}
