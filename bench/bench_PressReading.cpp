// What the application costs on a real X desktop while the user works in other programs. The
// benchmark starts a desktop of its own (PrivateDesktop.h): a private X server, openbox, and
// another program's plain window covering part of the screen. The real application runs on it as
// a child process in a sandbox (its own home, its socket), on the xcb platform rather than
// offscreen, so that it listens to the X server as it does on a user's desktop. The user's input
// goes through the server's test extension, paced by the benchmark's clock, in phases:
//   - nobody touches anything: what the application costs at rest on the desktop, beside which
//     the other phases show what input adds;
//   - the pointer moves, 125 times a second (an ordinary mouse) and 1000 times a second (a gaming
//     mouse), over the other program's window and the desktop around it; nobody presses;
//   - the other program's window is clicked (left button, pressed and released) 60 times a
//     second, while a client pings the application over its socket the whole time, one
//     connection a ping, and keeps every answer's time;
//   - the same client's pings alone, nobody touching anything (with the application only): the
//     share of the clicks' figure that is the socket's rather than the presses'.
// Each phase but the last runs twice, first with the application and then without it, so the X
// server's own cost stands beside what the application adds to it.
//
// Figures (counters; a table at the end): the CPU each process used over the phase's wall time,
// user and system from /proc/<pid>/stat, as a percent of one core: the application's, the X
// server's and openbox's, with and without the application; during the clicks, the median and
// the slowest socket answer and the pings never answered. The kernel counts CPU time in ticks of
// 10 ms, so over 5 s a percent moves in steps of 0.2; a longer phase sharpens it.
// Goals: while the mouse moves and nobody presses, under 1 % of a core; during 60 presses a
// second in another program every socket answer within a second.
//
// Measure on a Release build (the machine is shared: run it when it is quiet, and more than
// once; pinning to a few processors steadies the figures; about a minute):
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DQUILLSTEM_BUILD_BENCHMARKS=ON -DQUILLSTEM_BUILD_TESTS=OFF
//   cmake --build build/release --target quillstem bench_PressReading
//   taskset -c 4,5 build/release/bench/bench_PressReading
// QUILLSTEM_BENCH_SECONDS sets a phase's length (5 s); QUILLSTEM_BENCH_WINDOW_MANAGER=none leaves
// the server bare. One phase alone: --benchmark_filter=BM_PointerMoves/moves_per_s:1000.
#include "BenchFigures.h"
#include "CommandClient.h"
#include "PrivateDesktop.h"
#include "SandboxedApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using CommandClient::Clock;
using SandboxedApplication::besideBenchmarks;
using namespace std::chrono_literals;

constexpr int clicksPerSecond = 60;
// How fast a hand moves the mouse, in pixels a second, whatever the rate the mouse reports at:
// a faster mouse reports smaller steps.
constexpr int pointerSpeed = 1000;
constexpr auto pingPause = 5ms;

int phaseSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("QUILLSTEM_BENCH_SECONDS");
    return seconds > 0 ? seconds : 5;
}

bool withWindowManager()
{
    return qEnvironmentVariable("QUILLSTEM_BENCH_WINDOW_MANAGER") != QLatin1String("none");
}

enum Phase { still, slowPointer, fastPointer, pings, clicks, phaseCount };

struct Cost
{
    double applicationPercent = -1;
    double serverPercent = -1;
    double windowManagerPercent = -1;
    double inputsPerSecond = 0;
    std::vector<double> answers;
    int unanswered = 0;
};

// Each phase with the application and without it.
std::array<std::optional<Cost>, phaseCount> s_with;
std::array<std::optional<Cost>, phaseCount> s_without;

std::unique_ptr<PrivateDesktop> s_desktop;
QString s_desktopError;

// The desktop every phase runs on, started once for all of them.
PrivateDesktop *desktop()
{
    if (!s_desktop && s_desktopError.isEmpty()) {
        s_desktop = std::make_unique<PrivateDesktop>();
        s_desktopError = s_desktop->start(withWindowManager());
    }
    return s_desktopError.isEmpty() ? s_desktop.get() : nullptr;
}

// The application on the desktop, from the moment its socket answers until it goes.
struct RunningApplication
{
    QTemporaryDir folder;
    QString socketPath = folder.filePath(QStringLiteral("q.sock"));
    QProcess process;
    QString error;

    explicit RunningApplication(const QString &display)
    {
        const QString home = folder.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        QProcessEnvironment onTheDesktop;
        onTheDesktop.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        onTheDesktop.insert(QStringLiteral("DISPLAY"), display);
        SandboxedApplication::start(
                process,
                besideBenchmarks(QStringLiteral("Quillstem.app/Contents/MacOS/quillstem")),
                home,
                socketPath,
                onTheDesktop);
        // Running from then on: the benchmark has no event loop to tell the process it started.
        if (!process.waitForStarted(10000)) {
            error = QStringLiteral("the application did not start");
            return;
        }
        if (!CommandClient::answersWithin(socketPath, 60s)) {
            error = QStringLiteral("the application never answered on its socket");
            return;
        }
        // Whatever it does once at start is over before the phase.
        std::this_thread::sleep_for(1s);
    }
    ~RunningApplication() { SandboxedApplication::stop(process); }
};

// Pings the application from a thread of its own the whole time, one connection a ping as the
// command-line tool makes them, and keeps every answer's time. A ping that gets no answer is
// counted apart rather than dropped: it is the worst answer there is.
class AnswerWatch
{
public:
    explicit AnswerWatch(QString socketPath)
        : m_socketPath(std::move(socketPath))
    {
        m_thread = std::thread([this] {
            const QuillstemCommandRequest ping
                    = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
            while (m_running) {
                const CommandClient::Exchange answer = CommandClient::exchange(m_socketPath, ping);
                if (answer.response)
                    m_answers.push_back(CommandClient::milliseconds(answer.answered - answer.sent));
                else
                    ++m_unanswered;
                std::this_thread::sleep_for(pingPause);
            }
            m_done = true;
        });
    }
    ~AnswerWatch()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    // Stops asking. False when the ping on its way has had no answer within `patience`: the
    // application hangs, and the watch waits on until the application goes.
    [[nodiscard]] bool stop(Clock::duration patience)
    {
        m_running = false;
        const Clock::time_point deadline = Clock::now() + patience;
        while (!m_done) {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        m_thread.join();
        return true;
    }
    // Once stopped.
    const std::vector<double> &answers() const { return m_answers; }
    int unanswered() const { return m_unanswered; }

private:
    QString m_socketPath;
    std::atomic<bool> m_running = true;
    std::atomic<bool> m_done = false;
    std::vector<double> m_answers;
    int m_unanswered = 0;
    std::thread m_thread;
};

// CPU seconds each process has used so far; nothing for one that is not there.
struct CpuTimes
{
    std::optional<double> application;
    std::optional<double> server;
    std::optional<double> windowManager;
    Clock::time_point at;
};

CpuTimes cpuTimesNow(qint64 applicationPid)
{
    const auto of = [](qint64 pid) {
        return pid > 0 ? SandboxedApplication::cpuSeconds(pid) : std::nullopt;
    };
    return {of(applicationPid),
            of(s_desktop->serverPid()),
            of(s_desktop->windowManagerPid()),
            Clock::now()};
}

double percent(const std::optional<double> &before, const std::optional<double> &after, double wall)
{
    return before && after ? (*after - *before) / wall * 100 : -1;
}

// A point on the way the pointer goes round, `along` pixels from its start: a rectangle whose
// top left lies in the other program's window and whose bottom right on the desktop beside it.
std::pair<int, int> pointOnTheWay(int along)
{
    constexpr int left = 200, top = 200, width = 900, height = 500;
    along %= 2 * (width + height);
    if (along < width)
        return {left + along, top};
    along -= width;
    if (along < height)
        return {left + width, top + along};
    along -= height;
    if (along < width)
        return {left + width - along, top + height};
    return {left, top + height - (along - width)};
}

// The user's hands for one phase, from now until `end`; how many inputs they made.
int movePointer(PrivateDesktop &desktop, int rate, Clock::time_point end)
{
    const auto interval = std::chrono::nanoseconds(std::chrono::seconds(1)) / rate;
    const int step = std::max(1, pointerSpeed / rate);
    int moves = 0;
    // Paced from the start, so a late wake-up catches up rather than slows the rate.
    for (Clock::time_point next = Clock::now(); next < end; next += interval) {
        std::this_thread::sleep_until(next);
        const auto [x, y] = pointOnTheWay(moves * step + step);
        desktop.movePointer(x, y);
        ++moves;
    }
    return moves;
}

int clickInTheProgram(PrivateDesktop &desktop, Clock::time_point end)
{
    const auto interval = std::chrono::nanoseconds(std::chrono::seconds(1)) / clicksPerSecond;
    int sent = 0;
    for (Clock::time_point next = Clock::now(); next < end; next += interval) {
        std::this_thread::sleep_until(next);
        desktop.click();
        ++sent;
        (void)desktop.pressesReceived();
    }
    return sent;
}

// One phase on the desktop, with the application or without it.
void runPhase(benchmark::State &state, Phase phase, int rate, bool withApplication)
{
    PrivateDesktop *const onDesktop = desktop();
    if (!onDesktop) {
        state.SkipWithError(qPrintable(s_desktopError));
        return;
    }
    for (auto _ : state) {
        std::optional<RunningApplication> application;
        if (withApplication) {
            application.emplace(onDesktop->display());
            if (!application->error.isEmpty()) {
                state.SkipWithError(qPrintable(application->error));
                return;
            }
        }
        // The pointer starts where the phase wants it, before the clock runs.
        if (phase == clicks)
            onDesktop->movePointer(onDesktop->programX(), onDesktop->programY());
        else
            onDesktop->movePointer(pointOnTheWay(0).first, pointOnTheWay(0).second);
        onDesktop->sync();
        const int pressesBefore = onDesktop->pressesReceived();

        const qint64 pid = application ? application->process.processId() : 0;
        std::optional<AnswerWatch> watch;
        if (application && (phase == clicks || phase == pings))
            watch.emplace(application->socketPath);
        const CpuTimes before = cpuTimesNow(pid);
        const Clock::time_point end = before.at + std::chrono::seconds(phaseSeconds());
        int inputs = 0;
        if (phase == clicks)
            inputs = clickInTheProgram(*onDesktop, end);
        else if (phase == still || phase == pings)
            std::this_thread::sleep_until(end);
        else
            inputs = movePointer(*onDesktop, rate, end);
        onDesktop->sync();
        const CpuTimes after = cpuTimesNow(pid);
        if (watch && !watch->stop(10s)) {
            application->process.kill();
            watch.reset();
            state.SkipWithError("the application hangs: a ping had no answer for 10 s");
            return;
        }

        if (application && application->process.state() != QProcess::Running) {
            state.SkipWithError("the application ended during the phase");
            return;
        }
        const double wall = std::chrono::duration<double>(after.at - before.at).count();
        Cost cost;
        cost.applicationPercent = percent(before.application, after.application, wall);
        cost.serverPercent = percent(before.server, after.server, wall);
        cost.windowManagerPercent = percent(before.windowManager, after.windowManager, wall);
        cost.inputsPerSecond = inputs / wall;
        if (watch) {
            cost.answers = watch->answers();
            cost.unanswered = watch->unanswered();
        }
        state.SetIterationTime(wall);
        if (withApplication)
            state.counters["app_cpu_percent"] = cost.applicationPercent;
        state.counters["xserver_cpu_percent"] = cost.serverPercent;
        if (cost.windowManagerPercent >= 0)
            state.counters["wm_cpu_percent"] = cost.windowManagerPercent;
        if (phase == clicks) {
            state.counters["clicks_per_s"] = cost.inputsPerSecond;
            state.counters["presses_received"] = onDesktop->pressesReceived() - pressesBefore;
        } else if (phase == slowPointer || phase == fastPointer) {
            state.counters["moves_per_s"] = cost.inputsPerSecond;
        }
        if (watch) {
            state.counters["median_answer_ms"] = BenchFigures::median(cost.answers);
            state.counters["slowest_answer_ms"] = BenchFigures::worst(cost.answers);
            state.counters["answers"] = double(cost.answers.size());
            state.counters["unanswered"] = cost.unanswered;
        }
        (withApplication ? s_with : s_without)[phase] = std::move(cost);
    }
}

// Argument: 1 with the application.
void BM_Still(benchmark::State &state)
{
    runPhase(state, still, 0, state.range(0) != 0);
}
BENCHMARK(BM_Still)
        ->ArgName("application")
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);

// Arguments: moves a second, and 1 with the application.
void BM_PointerMoves(benchmark::State &state)
{
    const int rate = int(state.range(0));
    runPhase(state, rate > 125 ? fastPointer : slowPointer, rate, state.range(1) != 0);
}
BENCHMARK(BM_PointerMoves)
        ->ArgNames({"moves_per_s", "application"})
        ->Args({125, 1})
        ->Args({125, 0})
        ->Args({1000, 1})
        ->Args({1000, 0})
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);

// The client's pings alone, nobody touching anything: what of the clicks' figure is the socket's.
void BM_Pings(benchmark::State &state)
{
    runPhase(state, pings, 0, true);
}
BENCHMARK(BM_Pings)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Argument: 1 with the application.
void BM_Clicks(benchmark::State &state)
{
    runPhase(state, clicks, clicksPerSecond, state.range(0) != 0);
}
BENCHMARK(BM_Clicks)
        ->ArgName("application")
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);

QString percentText(double value)
{
    return value < 0 ? QStringLiteral("-") : QStringLiteral("%1 %").arg(value, 0, 'f', 2);
}

void printPhase(const char *name, Phase phase)
{
    const std::optional<Cost> &with = s_with[phase];
    const std::optional<Cost> &without = s_without[phase];
    if (!with && !without)
        return;
    std::printf("%-40s %11s %12s %12s %12s %12s\n",
                name,
                qPrintable(percentText(with ? with->applicationPercent : -1)),
                qPrintable(percentText(with ? with->serverPercent : -1)),
                qPrintable(percentText(without ? without->serverPercent : -1)),
                qPrintable(percentText(with ? with->windowManagerPercent : -1)),
                qPrintable(percentText(without ? without->windowManagerPercent : -1)));
}

void printGoals()
{
    for (const Phase phase : {slowPointer, fastPointer}) {
        if (!s_with[phase])
            continue;
        const double cost = s_with[phase]->applicationPercent;
        std::printf("%-64s %s\n",
                    phase == slowPointer
                            ? "goal: the application under 1 % while 125 moves a second"
                            : "goal: the application under 1 % while 1000 moves a second",
                    cost >= 0 && cost < 1 ? "met" : "MISSED");
    }
    if (const std::optional<Cost> &alone = s_with[pings]) {
        std::printf("socket answers with nobody pressing: %zu, median %.2f ms, slowest %.2f ms, "
                    "%d unanswered\n",
                    alone->answers.size(),
                    BenchFigures::median(alone->answers),
                    BenchFigures::worst(alone->answers),
                    alone->unanswered);
    }
    if (const std::optional<Cost> &during = s_with[clicks]) {
        const double slowest = BenchFigures::worst(during->answers);
        std::printf("socket answers during the clicks: %zu, median %.2f ms, slowest %.2f ms, "
                    "%d unanswered\n",
                    during->answers.size(),
                    BenchFigures::median(during->answers),
                    slowest,
                    during->unanswered);
        std::printf("%-64s %s\n",
                    "goal: every socket answer within a second during the clicks",
                    !during->answers.empty() && during->unanswered == 0 && slowest < 1000
                            ? "met"
                            : "MISSED");
    }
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
    if (!s_desktop)
        return 1;
    const QString display = s_desktop->display();
    s_desktop.reset();
    if (!s_desktopError.isEmpty()) {
        std::fprintf(stderr, "no desktop: %s\n", qPrintable(s_desktopError));
        return 1;
    }
    std::printf("\non a private X server (Xvfb %s, %s), %d s a phase, CPU as a percent of one "
                "core:\n",
                qPrintable(display),
                withWindowManager() ? "openbox" : "no window manager",
                phaseSeconds());
    std::printf("%-40s %11s %12s %12s %12s %12s\n",
                "phase",
                "application",
                "X (with)",
                "X (without)",
                "WM (with)",
                "WM (without)");
    printPhase("nobody touches anything", still);
    printPhase("pointer moves, 125 a second", slowPointer);
    printPhase("pointer moves, 1000 a second", fastPointer);
    printPhase("pings alone, nobody touches anything", pings);
    printPhase("clicks in another program, 60 a second", clicks);
    printGoals();
    return 0;
}
