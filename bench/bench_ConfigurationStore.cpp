// A configuration store of thousands, as agents that make a configuration per branch or per task
// grow it, watched from outside: the real application runs as a child process in a sandbox (its
// own home, the stand-in toolchain as its system root) over a "configurations.json" of 5,000
// configurations (QUILLSTEM_BENCH_CONFIGURATIONS changes the count), made from one the
// application created itself. A client on a thread of its own pings every few milliseconds; the
// answers come from the main thread, so the worst ping beside a request is the longest the main
// thread was held while that request was served.
//
// Figures, each beside its reference:
//   - start-up to the first answered ping (goal < 100 ms);
//   - "activateConfiguration" and "createConfiguration": round trip and the worst ping beside
//     them (goal: the main thread held < 5 ms), next to writing the same file once with
//     QSaveFile from this process;
//   - "listConfigurations": round trip and worst ping beside it (goal < 16 ms).
//
// Measure on a Release build (the machine is shared: run it when it is quiet, and more than
// once; pinning to a few processors, taskset -c 4-7, steadies the figures):
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DQUILLSTEM_BUILD_BENCHMARKS=ON -DQUILLSTEM_BUILD_TESTS=OFF
//   cmake --build build/release --target quillstem xcode-standin bench_ConfigurationStore
//   build/release/bench/bench_ConfigurationStore
#include "BenchFigures.h"
#include "CommandClient.h"
#include "Models/IndentedJson.h"
#include "Platform/AppPaths.h"
#include "SandboxedApplication.h"
#include "Services/ConfigurationStoreSnapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

#include <benchmark/benchmark.h>

namespace {

using BenchFigures::median;
using BenchFigures::worst;

using CommandClient::Clock;
using CommandClient::exchange;
using CommandClient::milliseconds;
using namespace std::chrono_literals;

int configurationCount()
{
    const int count = qEnvironmentVariableIntValue("QUILLSTEM_BENCH_CONFIGURATIONS");
    return count > 0 ? count : 5000;
}

using SandboxedApplication::besideBenchmarks;

struct Figures
{
    double startToPing = 0;
    double bareWrite = 0;
    qint64 fileBytes = 0;
    std::vector<double> activateTrips, activateStalls;
    std::vector<double> createTrips, createStalls;
    std::vector<double> listTrips, listStalls;
} s_figures;

struct Sandbox
{
    QTemporaryDir folder;
    QString root;
    QString home;
    QString socketPath;
    QProcess application;
    QString error;
    std::unique_ptr<CommandClient::Pinger> pinger;
    QStringList names;

    Sandbox()
    {
        root = folder.filePath(QStringLiteral("root"));
        home = folder.filePath(QStringLiteral("home"));
        socketPath = folder.filePath(QStringLiteral("q.sock"));
        QDir().mkpath(home);
        if (QProcess::execute(besideBenchmarks(QStringLiteral("tools/xcode-standin/xcode-standin")),
                              {QStringLiteral("make-root"), root})
            != 0) {
            error = QStringLiteral("make-root failed");
            return;
        }
        // One configuration made by the application itself, the pattern of all the others.
        if (!launch())
            return;
        QuillstemCommandRequest create
                = QuillstemCommandRequest::forCommand(QuillstemCommandName::createConfiguration);
        create.projectPath = project();
        create.destinationReference = QStringLiteral("My Mac");
        create.configurationName = QStringLiteral("Pattern");
        const auto created = exchange(socketPath, create);
        SandboxedApplication::stop(application);
        if (!created.response || !created.response->ok) {
            error = QStringLiteral("createConfiguration failed");
            return;
        }
        if (!writeManyConfigurations())
            return;
        const Clock::time_point started = Clock::now();
        if (!launch())
            return;
        s_figures.startToPing = milliseconds(Clock::now() - started);
        pinger = std::make_unique<CommandClient::Pinger>(socketPath);
        pinger->start();
    }

    ~Sandbox()
    {
        pinger.reset();
        SandboxedApplication::stop(application);
    }

    QString project() const
    {
        return root + QStringLiteral("/Projects/SampleApp/SampleApp.xcodeproj");
    }
    QString file() const
    {
        return AppPaths(home + QStringLiteral("/.local/share/Quillstem")).configurationsFile();
    }

    bool launch()
    {
        SandboxedApplication::startInRoot(application, home, socketPath, root);
        if (!application.waitForStarted(10000)) {
            error = QStringLiteral("the application did not start");
            return false;
        }
        if (!CommandClient::answersWithin(socketPath, 60s)) {
            error = QStringLiteral("the socket never answered");
            return false;
        }
        return true;
    }

    bool writeManyConfigurations()
    {
        QFile stored(file());
        const auto object = stored.open(QIODevice::ReadOnly) ? Json::parseObject(stored.readAll())
                                                             : JsonResult<QJsonObject>();
        stored.close();
        auto snapshot = object
                ? ConfigurationStoreSnapshot::fromJson(*object)
                : JsonResult<ConfigurationStoreSnapshot>(std::unexpected(object.error()));
        if (!snapshot || snapshot->configurations.isEmpty()) {
            error = QStringLiteral("no pattern configuration");
            return false;
        }
        const RunnerConfiguration pattern = snapshot->configurations.constFirst();
        snapshot->configurations.clear();
        for (int index = 0; index < configurationCount(); ++index) {
            RunnerConfiguration configuration = pattern;
            configuration.id = QUuid::createUuid();
            configuration.name = QStringLiteral("Task %1").arg(index, 5, 10, QLatin1Char('0'));
            configuration.environmentOverrides.insert(QStringLiteral("TASK_BRANCH"),
                                                      QStringLiteral("agent/task-%1").arg(index));
            configuration.additionalLaunchArguments
                    = {QStringLiteral("-task"), QString::number(index)};
            snapshot->configurations.append(configuration);
            names.append(configuration.name);
        }
        snapshot->activeConfigurationID = snapshot->configurations.constFirst().id;
        const QByteArray data = Json::toIndentedJson(snapshot->toJson());
        s_figures.fileBytes = data.size();
        // The reference: the same bytes written once, atomically, from here.
        const QString bare = folder.filePath(QStringLiteral("bare.json"));
        const Clock::time_point began = Clock::now();
        QSaveFile reference(bare);
        if (!reference.open(QIODevice::WriteOnly) || reference.write(data) != data.size()
            || !reference.commit()) {
            error = QStringLiteral("cannot write the reference file");
            return false;
        }
        s_figures.bareWrite = milliseconds(Clock::now() - began);
        QSaveFile many(file());
        if (!many.open(QIODevice::WriteOnly) || many.write(data) != data.size() || !many.commit()) {
            error = QStringLiteral("cannot write the configurations");
            return false;
        }
        return true;
    }

    // Round trip of the request, and the worst ping that waited beside it.
    std::pair<double, double> timed(const QuillstemCommandRequest &request, QString &failure)
    {
        const CommandClient::Exchange answer = exchange(socketPath, request);
        if (!answer.response || !answer.response->ok)
            failure = QStringLiteral("%1 failed").arg(toWireText(request.command));
        // Pings still in flight when the answer came are counted once they are answered.
        std::this_thread::sleep_for(20ms);
        return {milliseconds(answer.answered - answer.sent),
                pinger->worstBetween(answer.sent, answer.answered)};
    }
};

Sandbox &sandbox()
{
    static Sandbox instance;
    return instance;
}

void measure(benchmark::State &state,
             const std::function<QuillstemCommandRequest(int)> &request,
             std::vector<double> &trips,
             std::vector<double> &stalls)
{
    Sandbox &box = sandbox();
    if (!box.error.isEmpty()) {
        state.SkipWithError(qPrintable(box.error));
        return;
    }
    int round = 0;
    for (auto _ : state) {
        QString failure;
        const auto [trip, stall] = box.timed(request(round++), failure);
        if (!failure.isEmpty()) {
            state.SkipWithError(qPrintable(failure));
            return;
        }
        state.SetIterationTime(trip / 1e3);
        trips.push_back(trip);
        stalls.push_back(stall);
    }
}

void BM_Activate(benchmark::State &state)
{
    measure(
            state,
            [](int round) {
                QuillstemCommandRequest activate = QuillstemCommandRequest::forCommand(
                        QuillstemCommandName::activateConfiguration);
                const QStringList &names = sandbox().names;
                activate.configurationReference = names.at((round * 997 + 1) % names.size());
                return activate;
            },
            s_figures.activateTrips,
            s_figures.activateStalls);
}
BENCHMARK(BM_Activate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_Create(benchmark::State &state)
{
    measure(
            state,
            [](int round) {
                QuillstemCommandRequest create = QuillstemCommandRequest::forCommand(
                        QuillstemCommandName::createConfiguration);
                create.projectPath = sandbox().project();
                create.destinationReference = QStringLiteral("My Mac");
                create.configurationName = QStringLiteral("Branch %1").arg(round);
                create.makeActive = false;
                return create;
            },
            s_figures.createTrips,
            s_figures.createStalls);
}
BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_List(benchmark::State &state)
{
    measure(
            state,
            [](int) {
                return QuillstemCommandRequest::forCommand(
                        QuillstemCommandName::listConfigurations);
            },
            s_figures.listTrips,
            s_figures.listStalls);
}
BENCHMARK(BM_List)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void printFigure(const char *figure, double value, const char *goal)
{
    std::printf("%-64s %8.1f ms %s\n", figure, value, goal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d configurations, a file of %.1f MB:\n",
                configurationCount(),
                double(s_figures.fileBytes) / 1e6);
    printFigure("start-up to the first answered ping", s_figures.startToPing, "(goal < 100)");
    printFigure("reference: writing the same file once with QSaveFile", s_figures.bareWrite, "");
    printFigure("activateConfiguration round trip, median", median(s_figures.activateTrips), "");
    printFigure("  worst ping beside it", worst(s_figures.activateStalls), "(goal < 5)");
    printFigure("createConfiguration round trip, median", median(s_figures.createTrips), "");
    printFigure("  worst ping beside it", worst(s_figures.createStalls), "(goal < 5)");
    printFigure("listConfigurations round trip, median", median(s_figures.listTrips), "");
    printFigure("  worst ping beside it", worst(s_figures.listStalls), "(goal < 16)");
    return 0;
}
