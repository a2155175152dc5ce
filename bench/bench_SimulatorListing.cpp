// A simulator set of a thousand, watched from outside: the real application runs as a child
// process in a sandbox (its own home, the stand-in toolchain as its system root, whose simulator
// set is grown to 1,000 simulators; QUILLSTEM_BENCH_SIMULATORS changes the count) and is asked
// "listSimulators" over its socket. A client on a thread of its own pings every few
// milliseconds; the answers come from the main thread, so the worst ping beside a listing is the
// longest the main thread was held while it was served.
//
// Figures: the listing's round trip and the worst ping beside it (goal < 16 ms), next to the
// stand-in's own "xcrun simctl list -j" run alone, the tool the listing runs.
//
// Measure on a Release build (the machine is shared: run it when it is quiet, and more than
// once; pinning to a few processors, taskset -c 4-7, steadies the figures):
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DQUILLSTEM_BUILD_BENCHMARKS=ON -DQUILLSTEM_BUILD_TESTS=OFF
//   cmake --build build/release --target quillstem xcode-standin bench_SimulatorListing
//   taskset -c 4-7 build/release/bench/bench_SimulatorListing
#include "BenchFigures.h"
#include "CommandClient.h"
#include "SandboxedApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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
using SandboxedApplication::besideBenchmarks;

int simulatorCount()
{
    const int count = qEnvironmentVariableIntValue("QUILLSTEM_BENCH_SIMULATORS");
    return count > 0 ? count : 1000;
}

struct Figures
{
    int listed = 0;
    std::vector<double> tool, trips, stalls;
} s_figures;

struct Sandbox
{
    QTemporaryDir folder;
    QString root = folder.filePath(QStringLiteral("root"));
    QString home = folder.filePath(QStringLiteral("home"));
    QString socketPath = folder.filePath(QStringLiteral("q.sock"));
    QProcess application;
    QString error;
    std::unique_ptr<CommandClient::Pinger> pinger;

    Sandbox()
    {
        QDir().mkpath(home);
        if (QProcess::execute(besideBenchmarks(QStringLiteral("tools/xcode-standin/xcode-standin")),
                              {QStringLiteral("make-root"), root})
                    != 0
            || !growSimulatorSet()) {
            error = QStringLiteral("cannot lay out the root");
            return;
        }
        SandboxedApplication::startInRoot(application, home, socketPath, root);
        if (!CommandClient::answersWithin(socketPath, 60s)) {
            error = QStringLiteral("the socket never answered");
            return;
        }
        pinger = std::make_unique<CommandClient::Pinger>(socketPath);
        pinger->start();
    }

    ~Sandbox()
    {
        pinger.reset();
        SandboxedApplication::stop(application);
    }

    // The stand-in's simulator set, grown from its first simulator.
    bool growSimulatorSet()
    {
        QFile file(root + QStringLiteral("/var/xcode-standin/state.json"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        const QJsonArray existing = state.value(QStringLiteral("simulators")).toArray();
        if (existing.isEmpty())
            return false;
        QJsonArray simulators;
        for (int index = 0; index < simulatorCount(); ++index) {
            QJsonObject simulator = existing.at(index % existing.size()).toObject();
            simulator.insert(QStringLiteral("udid"),
                             QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
            simulator.insert(QStringLiteral("name"),
                             QStringLiteral("Agent %1 ").arg(index, 4, 10, QLatin1Char('0'))
                                     + simulator.value(QStringLiteral("name")).toString());
            simulators.append(simulator);
        }
        state.insert(QStringLiteral("simulators"), simulators);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && file.write(QJsonDocument(state).toJson()) > 0;
    }

    // The tool the listing runs, alone.
    double toolAlone() const
    {
        const Clock::time_point began = Clock::now();
        QProcess tool;
        tool.start(root + QStringLiteral("/usr/bin/xcrun"),
                   {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("-j")});
        tool.waitForFinished(30000);
        (void)tool.readAllStandardOutput();
        return milliseconds(Clock::now() - began);
    }
};

Sandbox &sandbox()
{
    static Sandbox instance;
    return instance;
}

void BM_ListSimulators(benchmark::State &state)
{
    Sandbox &box = sandbox();
    if (!box.error.isEmpty()) {
        state.SkipWithError(qPrintable(box.error));
        return;
    }
    for (auto _ : state) {
        s_figures.tool.push_back(box.toolAlone());
        const CommandClient::Exchange answer = exchange(
                box.socketPath,
                QuillstemCommandRequest::forCommand(QuillstemCommandName::listSimulators));
        if (!answer.response || !answer.response->ok || !answer.response->simulatorCatalog) {
            state.SkipWithError("listSimulators failed");
            return;
        }
        s_figures.listed = int(answer.response->simulatorCatalog->devices.size());
        // Pings still in flight when the answer came are counted once they are answered.
        std::this_thread::sleep_for(20ms);
        const double trip = milliseconds(answer.answered - answer.sent);
        state.SetIterationTime(trip / 1e3);
        s_figures.trips.push_back(trip);
        s_figures.stalls.push_back(box.pinger->worstBetween(answer.sent, answer.answered));
    }
}
BENCHMARK(BM_ListSimulators)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d simulators listed:\n", s_figures.listed);
    std::printf("%-52s %8.1f ms\n", "listSimulators round trip, median", median(s_figures.trips));
    std::printf("%-52s %8.1f ms\n",
                "reference: xcrun simctl list -j alone, median",
                median(s_figures.tool));
    const double stall = worst(s_figures.stalls);
    std::printf("%-52s %8.1f ms (goal < 16) %s\n",
                "  worst ping beside the listings",
                stall,
                stall < 16 ? "met" : "MISSED");
    return 0;
}
