// What the welcome walkthrough costs while it is on screen: the real application starts as a
// first launch does (fresh home, nothing set up), so the walkthrough opens on its first page, the
// floating icon with its rings. Nothing drives it; the benchmark reads the process's CPU time and
// context switches from /proc/<pid>/stat and /proc/<pid>/task/*/status over a stretch of wall
// time (30 s, or QUILLSTEM_BENCH_SECONDS), for three cases side by side:
//   - the walkthrough shown and moving (goal: at most 3% of one core);
//   - the same under QUILLSTEM_REDUCE_MOTION=1, the still frame: what showing it costs at all;
//   - no walkthrough (started as the command-line tool starts it): the idle application.
// The application runs offscreen here, so drawing is measured but no display server is.
//
// Measure on a Release build (the machine is shared: run it when it is quiet, and more than
// once; pinning to a few processors, taskset -c 4-7, steadies the figures):
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DQUILLSTEM_BUILD_BENCHMARKS=ON -DQUILLSTEM_BUILD_TESTS=OFF
//   cmake --build build/release --target quillstem bench_OnboardingAnimation
//   build/release/bench/bench_OnboardingAnimation
#include "CommandClient.h"
#include "SandboxedApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <thread>

#include <benchmark/benchmark.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Cost
{
    double cpuPercent = -1;
    double switchesPerSecond = 0;
};

Cost s_moving;
Cost s_still;
Cost s_idle;

int stretchSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("QUILLSTEM_BENCH_SECONDS");
    return seconds > 0 ? seconds : 30;
}

using SandboxedApplication::besideBenchmarks;

bool answersPing(const QString &socketPath)
{
    return CommandClient::exchange(socketPath,
                                   QuillstemCommandRequest::forCommand(QuillstemCommandName::ping))
            .response.has_value();
}

// Starts the application, waits until its socket answers and a second more (the window's first
// frames and the start-up work settle), then measures a stretch.
std::optional<Cost> measure(bool firstLaunch, bool reduceMotion, QString &error)
{
    QTemporaryDir folder;
    const QString home = folder.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    const QString socketPath = folder.filePath(QStringLiteral("q.sock"));
    QProcessEnvironment extra;
    if (reduceMotion)
        extra.insert(QStringLiteral("QUILLSTEM_REDUCE_MOTION"), QStringLiteral("1"));
    QProcess application;
    SandboxedApplication::start(
            application,
            besideBenchmarks(QStringLiteral("Quillstem.app/Contents/MacOS/quillstem")),
            home,
            socketPath,
            extra,
            firstLaunch ? QStringList() : QStringList{QStringLiteral("--quillstem-cli-launch")});
    if (!application.waitForStarted(10000)) {
        error = QStringLiteral("the application did not start");
        return std::nullopt;
    }
    const Clock::time_point deadline = Clock::now() + 20s;
    while (!answersPing(socketPath)) {
        if (Clock::now() > deadline) {
            SandboxedApplication::stop(application);
            error = QStringLiteral("the socket never answered");
            return std::nullopt;
        }
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(1s);
    const qint64 pid = application.processId();
    const auto cpuBefore = SandboxedApplication::cpuSeconds(pid);
    const qint64 switchesBefore = SandboxedApplication::contextSwitches(pid);
    const Clock::time_point began = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(stretchSeconds()));
    const auto cpuAfter = SandboxedApplication::cpuSeconds(pid);
    const qint64 switchesAfter = SandboxedApplication::contextSwitches(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - began).count();
    SandboxedApplication::stop(application);
    if (!cpuBefore || !cpuAfter) {
        error = QStringLiteral("cannot read the process's CPU time");
        return std::nullopt;
    }
    return Cost{(*cpuAfter - *cpuBefore) / wall * 100, (switchesAfter - switchesBefore) / wall};
}

void run(benchmark::State &state, bool firstLaunch, bool reduceMotion, Cost &into)
{
    for (auto _ : state) {
        QString error;
        const auto cost = measure(firstLaunch, reduceMotion, error);
        if (!cost) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        into = *cost;
        state.SetIterationTime(stretchSeconds());
        state.counters["cpu_percent"] = cost->cpuPercent;
        state.counters["switches_per_s"] = cost->switchesPerSecond;
    }
}

void BM_WalkthroughMoving(benchmark::State &state)
{
    run(state, true, false, s_moving);
}
BENCHMARK(BM_WalkthroughMoving)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_WalkthroughStill(benchmark::State &state)
{
    run(state, true, true, s_still);
}
BENCHMARK(BM_WalkthroughStill)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_NoWalkthrough(benchmark::State &state)
{
    run(state, false, false, s_idle);
}
BENCHMARK(BM_NoWalkthrough)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void printCost(const char *figure, const Cost &cost, const char *goal)
{
    if (cost.cpuPercent < 0)
        return;
    std::printf("%-52s %6.2f %% of a core (%.4f s of CPU per s) %8.0f switches/s %s\n",
                figure,
                cost.cpuPercent,
                cost.cpuPercent / 100,
                cost.switchesPerSecond,
                goal);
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
    std::printf("\nover %d s of wall time each:\n", stretchSeconds());
    const bool met = s_moving.cpuPercent >= 0 && s_moving.cpuPercent <= 3;
    printCost("walkthrough shown, moving",
              s_moving,
              s_moving.cpuPercent < 0 ? ""
                      : met           ? "(goal <= 3%) met"
                                      : "(goal <= 3%) MISSED");
    printCost("walkthrough shown, reduced motion (still frame)", s_still, "");
    printCost("no walkthrough (idle application)", s_idle, "");
    return 0;
}
