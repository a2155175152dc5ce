// A build that floods the log: the stand-in replays a 19 MB build log as fast as it can print it
// while the whole application runs in this process (coordinator, status item and menus, progress
// routing, run history, command socket and service). Measured:
//   - BM_BarePrint: the stand-in's build command with its output going to /dev/null;
//   - BM_FloodedBuildThroughApplication: the same build started over the application's command
//     channel, until the run coordinator reports its end, while a client asks for "status" and
//     "readLog" every 50 ms; counter "worstStall_ms" is the worst lateness of a 5 ms heartbeat
//     timer on the main thread.
// Goals: the flooded build ends within 1 s of the bare print time; no stall over 50 ms.
//
//   cmake --preset dev && cmake --build --preset dev --target bench_LogFlood xcode-standin
//   build/dev/bench/bench_LogFlood
#include "App/AppCoordinator.h"
#include "App/AppEnvironment.h"
#include "Platform/ApplicationPresenceController.h"
#include "Platform/UserDefaults.h"
#include "Services/BuildService.h"
#include "Services/ConfigurationStore.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 logSize = 19 * 1000 * 1000;

QString standinPath()
{
    return QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("../tools/xcode-standin/xcode-standin"));
}

// Compile steps with long command lines and the odd warning, as a large Swift project prints them.
QByteArray generateLog()
{
    QByteArray out;
    out.reserve(logSize + 4096);
    QRandomGenerator random(7);
    for (int file = 1; out.size() < logSize; ++file) {
        const QByteArray path = "/Users/dev/Projects/SampleApp/Sources/Feature"
                + QByteArray::number(file % 97) + "/View" + QByteArray::number(file) + ".swift";
        out += "SwiftCompile normal arm64 Compiling\\ View.swift " + path
                + " (in target 'SampleApp' from project 'SampleApp')\n";
        out += "    cd /Users/dev/Projects/SampleApp\n";
        out += "    "
               "/Applications/Xcode.app/Contents/Developer/Toolchains/XcodeDefault.xctoolchain/usr/"
               "bin/swift-frontend "
               "-frontend -c -primary-file "
                + path + " -target arm64-apple-ios17.0-simulator -Onone -module-name SampleApp\n\n";
        if (random.bounded(1000) < 20)
            out += path
                    + ":12:5: warning: variable 'value' was never mutated; consider changing to "
                      "'let' constant\n";
    }
    return out;
}

struct Environment
{
    QTemporaryDir folder;
    QString root;
    QString projectPath;
    UserDefaults defaults{folder.filePath(QStringLiteral("Quillstem.conf"))};
    QuillstemPreferences preferences{&defaults};
    std::unique_ptr<AppCoordinator> coordinator;
    RunnerConfiguration configuration;
    QString error;

    Environment()
    {
        root = folder.filePath(QStringLiteral("root"));
        if (QProcess::execute(standinPath(), {QStringLiteral("make-root"), root}) != 0) {
            error = QStringLiteral("make-root failed");
            return;
        }
        projectPath = root + QStringLiteral("/Projects/SampleApp/SampleApp.xcodeproj");
        QFile log(projectPath + QStringLiteral("/flood.log"));
        if (!log.open(QIODevice::WriteOnly) || log.write(generateLog()) < logSize) {
            error = QStringLiteral("cannot write the flood log");
            return;
        }
        QFile side(projectPath + QStringLiteral("/xcode-standin.json"));
        QJsonObject knobs;
        if (side.open(QIODevice::ReadOnly))
            knobs = QJsonDocument::fromJson(side.readAll()).object();
        side.close();
        knobs.insert(QStringLiteral("build"),
                     QJsonObject{{QStringLiteral("logFile"), QStringLiteral("flood.log")},
                                 {QStringLiteral("lineMilliseconds"), 0}});
        if (!side.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || side.write(QJsonDocument(knobs).toJson()) <= 0) {
            error = QStringLiteral("cannot write the side file");
            return;
        }
        side.close();

        AppEnvironment environment = AppEnvironment::standard(&defaults);
        environment.paths = AppPaths(folder.filePath(QStringLiteral("Quillstem")));
        environment.systemPaths = SystemPaths(root);
        environment.showsStatusItem = false;
        environment.processEnvironment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"),
                                              folder.filePath(QStringLiteral("q.sock")));
        preferences.markOnboardingCompleted();
        coordinator = std::make_unique<AppCoordinator>(
                &preferences,
                ApplicationPresenceController::remembering(ActivationPolicy::accessory),
                environment);
        coordinator->start(false);

        QuillstemCommandRequest create
                = QuillstemCommandRequest::forCommand(QuillstemCommandName::createConfiguration);
        create.projectPath = projectPath;
        create.destinationReference = QStringLiteral("My Mac");
        create.configurationName = QStringLiteral("Flood");
        create.makeActive = true;
        const QuillstemCommandResponse created
                = QCoro::waitFor(AppCoordinator::handleCommandRequest(coordinator.get(), create));
        const std::optional<RunnerConfiguration> active
                = coordinator->configurationStore()->activeConfiguration();
        if (!created.ok || !active) {
            error = QStringLiteral("createConfiguration failed: ")
                    + (created.error ? created.error->message : QString());
            return;
        }
        configuration = *active;
    }
};

Environment &environment()
{
    static Environment instance;
    return instance;
}

void BM_BarePrint(benchmark::State &state)
{
    Environment &setup = environment();
    if (!setup.error.isEmpty()) {
        state.SkipWithError(setup.error.toStdString().c_str());
        return;
    }
    QTemporaryDir derivedData;
    const Command command = BuildService::xcodebuildCommand(
            setup.configuration,
            derivedData.path(),
            BuildService::buildActionArguments(setup.configuration));
    for (auto _ : state) {
        QProcess build;
        build.setProgram(command.executableURL.toLocalFile());
        build.setArguments(command.arguments);
        QProcessEnvironment processEnvironment;
        for (auto entry = command.environment.cbegin(); entry != command.environment.cend();
             ++entry)
            processEnvironment.insert(entry.key(), entry.value());
        build.setProcessEnvironment(processEnvironment);
        if (command.currentDirectoryURL)
            build.setWorkingDirectory(command.currentDirectoryURL->toLocalFile());
        build.setStandardOutputFile(QProcess::nullDevice());
        build.setStandardErrorFile(QProcess::nullDevice());
        build.start();
        build.waitForFinished(-1);
        if (build.exitCode() != 0) {
            state.SkipWithError("the bare build failed");
            return;
        }
    }
}
BENCHMARK(BM_BarePrint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FloodedBuildThroughApplication(benchmark::State &state)
{
    Environment &setup = environment();
    if (!setup.error.isEmpty()) {
        state.SkipWithError(setup.error.toStdString().c_str());
        return;
    }
    AppCoordinator *coordinator = setup.coordinator.get();
    RunCoordinator *run = coordinator->runCoordinator();
    double worstStall = 0;
    qsizetype logLength = 0;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        QEventLoop ended;
        QObject::connect(run,
                         &RunCoordinator::activityChanged,
                         &ended,
                         [&ended](const RunnerActivity &activity) {
                             if (!activity.isBusy())
                                 ended.quit();
                         });

        // The heartbeat: how late does a 5 ms timer fire while the log floods in?
        constexpr auto beat = std::chrono::milliseconds(5);
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        Clock::time_point last = Clock::now();
        double stall = 0;
        QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat, [&] {
            const Clock::time_point now = Clock::now();
            stall = std::max(stall,
                             std::chrono::duration<double, std::milli>(now - last - beat).count());
            last = now;
        });

        // A client following the run, as an agent does.
        QTimer follower;
        QObject::connect(&follower, &QTimer::timeout, &follower, [coordinator] {
            for (QuillstemCommandName name :
                 {QuillstemCommandName::status, QuillstemCommandName::readLog}) {
                QuillstemCommandRequest request = QuillstemCommandRequest::forCommand(name);
                request.logTailLineCount = 20;
                // Answered on the main thread like every request from the socket.
                [](QCoro::Task<QuillstemCommandResponse> task) -> QCoro::Task<> {
                    co_await std::move(task);
                }(AppCoordinator::handleCommandRequest(coordinator, request));
            }
        });

        QuillstemCommandRequest start
                = QuillstemCommandRequest::forCommand(QuillstemCommandName::start);
        start.operation = QuillstemRequestedOperation::build;
        QElapsedTimer timer;
        timer.start();
        const QuillstemCommandResponse started
                = QCoro::waitFor(AppCoordinator::handleCommandRequest(coordinator, start));
        if (!started.ok) {
            state.SkipWithError("the start was refused");
            return;
        }
        last = Clock::now();
        heartbeat.start(beat);
        follower.start(50);
        if (run->activity().isBusy())
            ended.exec();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        heartbeat.stop();
        follower.stop();
        state.SetIterationTime(seconds);
        worstStall = std::max(worstStall, stall);
        logLength = coordinator->logStore()->text().size();
        if (!run->lastCompletion()
            || run->lastCompletion()->outcome != RunnerOperationOutcome::succeeded) {
            state.SkipWithError("the flooded build did not succeed");
            return;
        }
    }
    state.counters["worstStall_ms"] = worstStall;
    state.counters["logCharacters"] = double(logLength);
}
BENCHMARK(BM_FloodedBuildThroughApplication)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
