// What an agent's polling costs the main thread while a build streams a 19 MB log: "readLog" at
// an offset near the end of the live log, passing back the generation and offset of the last
// answer, and "status" during that build; microseconds per request as the command service
// answers it (the server encodes and writes the response on its own threads).
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLSTEM_BUILD_BENCHMARKS=ON
//   cmake --build build/release --target bench_CommandService &&
//   build/release/bench/bench_CommandService
#include "Commands/QuillstemCommandService.h"
#include "Execution/ExecutionDriverRegistry.h"
#include "Platform/ChildReaper.h"
#include "Services/BuildServicing.h"
#include "Services/ConfigurationStore.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"
#include "Services/UserNotificationServicing.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

// The fixture keeps appending until the log's UTF-8 byte count reaches this, so the live log ends
// a little above 19,000,000 bytes, at a piece boundary.
constexpr qint64 logSize = 19 * 1000 * 1000;
// Pending steps go to the log once the buffer holds at least this many UTF-16 characters, so each
// appended piece is slightly larger than 65,536 characters.
constexpr qsizetype pieceSize = 64 * 1024;
// What one poll a few times a second finds added: a few compile steps.
constexpr qint64 tailBytes = 16 * 1024;

// A build that is still running when the benchmark asks: it ends only with the process.
class RunningBuild : public BuildServicing
{
public:
    // Waits on a 24-hour single-shot timer, so the run stays in the building activity for the
    // whole benchmark and readLog always reads a live log; the error result is reached only if
    // that timer fires.
    QCoro::Task<Result> build(RunnerConfiguration, OutputHandler, std::stop_token) override
    {
        QTimer never;
        never.setSingleShot(true);
        never.start(std::chrono::hours(24));
        co_await never;
        co_return std::unexpected(BuildServiceError::malformedBuildSettings());
    }
};

// Every query answers denied or false and every action does nothing, so a run never waits on the
// user.
class NoNotifications : public UserNotificationServicing
{
public:
    void notifyRunFailure(const QString &, const QString &) override { }
    QCoro::Task<UserNotificationAuthorizationStatus> authorizationStatus() override
    {
        co_return UserNotificationAuthorizationStatus::denied;
    }
    QCoro::Task<bool> requestAuthorization() override { co_return false; }
    void openSystemSettings() override { }
    bool canOpenSystemSettings() const override { return false; }
};

// Only the id and the two timestamps differ between calls; the timestamps share one instant so
// createdAt equals updatedAt.
RunnerConfiguration sampleConfiguration()
{
    RunnerConfiguration configuration;
    configuration.id = QUuid::createUuid();
    configuration.name = QStringLiteral("SampleApp \u2014 iPhone 16");
    configuration.xcode
            = XcodeInstallation{QStringLiteral("/Applications/Xcode.app"),
                                QStringLiteral("/Applications/Xcode.app/Contents/Developer"),
                                QStringLiteral("16.4"),
                                QStringLiteral("16F6"),
                                true};
    configuration.container
            = ProjectContainer{QStringLiteral("/Users/dev/Projects/SampleApp/SampleApp.xcodeproj"),
                               ProjectContainerKind::project};
    configuration.scheme = QStringLiteral("SampleApp");
    configuration.destination.identifier = QStringLiteral("8F2E4D6C-1A3B-4C5D-8E7F-9A0B1C2D3E4F");
    configuration.destination.name = QStringLiteral("iPhone 16");
    configuration.destination.platform = QStringLiteral("iOS Simulator");
    configuration.destination.isEligible = true;
    configuration.buildConfiguration = QStringLiteral("Debug");
    configuration.createdAt = QDateTime::currentDateTimeUtc();
    configuration.updatedAt = configuration.createdAt;
    return configuration;
}

// Compile steps with their long command lines, now and then a warning or a note with
// typographic quotes, so that byte offsets and text positions differ.
QString compileStep(int file)
{
    const QString path
            = QStringLiteral("/Users/dev/Projects/SampleApp/Sources/Feature%1/View%2.swift")
                      .arg(file % 97)
                      .arg(file);
    QString step = QStringLiteral("CompileSwift normal arm64 %1 (in target 'SampleApp' from "
                                  "project 'SampleApp')\n"
                                  "    "
                                  "/Applications/Xcode.app/Contents/Developer/Toolchains/"
                                  "XcodeDefault.xctoolchain/usr/bin/"
                                  "swift-frontend -frontend -c -primary-file %1 -target "
                                  "arm64-apple-ios17.0-simulator "
                                  "-Onone -module-name SampleApp\n\n")
                           .arg(path);
    // Steps 31, 62, 93 and so on get a warning line, and step 527 gets both a warning and the
    // note.
    if (file % 31 == 0)
        step += path
                + QStringLiteral(":12:9: warning: variable 'value' was never mutated; consider "
                                 "changing to 'let' constant\n");
    // The multi-byte UTF-8 sequences in this note each become one UTF-16 character in a QString,
    // so from here on the log's byte offsets run ahead of its character positions.
    if (file % 17 == 0)
        step += QString::fromUtf8(
                "note: Using codesigning identity override: \xE2\x80\x98-\xE2\x80\x99\n");
    return step;
}

// A command service in the middle of a build whose live log holds 19 MB.
struct Fixture
{
    // The temporary folder is declared first because the members after it are built from its path
    // in declaration order, and it is destroyed after the stores that write into it.
    QTemporaryDir folder;
    AppPaths paths{folder.filePath(QStringLiteral("Quillstem"))};
    ConfigurationStore configurationStore{paths};
    RunLogStore logStore{paths};
    RunnerOperationStore operationStore{paths};
    // The service is declared after the coordinator, so it is destroyed first and never outlives
    // the coordinator it is given.
    std::unique_ptr<RunCoordinator> runCoordinator;
    std::unique_ptr<QuillstemCommandService> service;
    QUuid operationID;

    Fixture()
    {
        RunCoordinator::Services engine;
        engine.logStore = &logStore;
        engine.operationStore = &operationStore;
        engine.buildService = std::make_shared<RunningBuild>();
        engine.launchSettingsReader = [](const QString &, ProjectContainerKind, const QString &) {
            return LaunchSettings{};
        };
        // An empty driver list is enough, because the build never gets past its own step.
        engine.driverRegistry = std::make_shared<ExecutionDriverRegistry>(
                QList<std::shared_ptr<ExecutionDriver>>{});
        engine.notificationService = std::make_shared<NoNotifications>();
        engine.failureNotificationsEnabled = [] {
            return false;
        };
        runCoordinator = std::make_unique<RunCoordinator>(std::move(engine));

        QuillstemCommandService::Services services;
        services.configurationStore = &configurationStore;
        services.runCoordinator = runCoordinator.get();
        services.logStore = &logStore;
        services.operationStore = &operationStore;
        services.allowsCommandLineControl = [] {
            return true;
        };
        services.appPaths = paths;
        service = std::make_unique<QuillstemCommandService>(std::move(services));

        const RunnerConfiguration configuration
                = configurationStore.save(sampleConfiguration(), true);
        // The returned operation id is also the log generation that readLog requests send back.
        operationID = *runCoordinator->start(configuration,
                                             RunnerWorkflowKind::build,
                                             ExecutionMode::run,
                                             RunnerOperationOrigin::commandLine,
                                             true);
        // Runs at most ten turns of the event loop so the started build can reach the building
        // activity, then fills the log whatever the activity is.
        for (int turn = 0; turn < 10 && runCoordinator->activity() != RunnerActivity::building();
             ++turn)
            QCoreApplication::processEvents();
        // The build's output, in the pieces the process runner delivers.
        QString piece;
        // The condition reads only the store's count, which grows only on append, so the loop ends
        // right after an append with the buffer empty.
        for (int file = 1; logStore.utf8ByteCount() < logSize; ++file) {
            piece += compileStep(file);
            if (piece.size() >= pieceSize) {
                logStore.append(piece);
                piece.clear();
            }
        }
    }

    // QCoro::waitFor runs the event loop until the task completes, so each timing covers the whole
    // handling, including any suspension inside it.
    QuillstemCommandResponse answer(const QuillstemCommandRequest &request) const
    {
        return QCoro::waitFor(service->handle(request));
    }
};

// Set only while the fixture in main is alive; the benchmarks read it through this pointer.
Fixture *s_fixture = nullptr;

void BM_ReadLogNearTheEnd(benchmark::State &state)
{
    Fixture &f = *s_fixture;
    QuillstemCommandRequest request
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::readLog);
    request.logGeneration = f.operationID;
    // The offset is in bytes: it starts 16 KiB before the current end, and because the log stops
    // growing, every iteration returns the same tail.
    request.logOffset = f.logStore.utf8ByteCount() - tailBytes;
    // Declared outside the loop so the counter after it reports the size of the last answer.
    qsizetype characters = 0;
    for (auto _ : state) {
        const QuillstemCommandResponse response = f.answer(request);
        characters = response.log->text.size();
        benchmark::DoNotOptimize(characters);
    }
    state.counters["log MB"] = double(f.logStore.utf8ByteCount()) / 1e6;
    // This figure is in characters, so it can be lower than tailBytes when the tail holds
    // multi-byte text.
    state.counters["chunk chars"] = double(characters);
}
BENCHMARK(BM_ReadLogNearTheEnd)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Status(benchmark::State &state)
{
    Fixture &f = *s_fixture;
    const QuillstemCommandRequest request
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::status);
    QString activity;
    for (auto _ : state) {
        const QuillstemCommandResponse response = f.answer(request);
        activity = response.status->activity;
        benchmark::DoNotOptimize(activity);
    }
    // The label shows the activity text of the last answer, which should name the running build.
    state.SetLabel(activity.toStdString());
}
BENCHMARK(BM_Status)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before the fixture, whose timers and event processing need
    // it.
    QCoreApplication application(argc, argv);
    ChildReaper childReaper;
    benchmark::Initialize(&argc, argv);
    {
        Fixture fixture;
        s_fixture = &fixture;
        benchmark::RunSpecifiedBenchmarks();
        s_fixture = nullptr;
        // The run is stopped while the coordinator, the stores and the temporary folder are still
        // alive.
        fixture.runCoordinator->forceStop();
    }
    benchmark::Shutdown();
    return 0;
}
