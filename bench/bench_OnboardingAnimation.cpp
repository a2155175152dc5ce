// What the welcome walkthrough costs while it is on screen: the real application starts as a
// first launch does (fresh home, nothing set up), so the walkthrough opens on its first page, the
// floating icon with its rings. Nothing drives it; the benchmark reads the process's CPU time and
// context switches from /proc/<pid>/stat and /proc/<pid>/task/*/status over a stretch of wall
// time (30 s, or QUILLSTEM_BENCH_SECONDS), for three cases side by side:
//   - the walkthrough shown and moving (goal: at most 3% of one core);
//   - the same under QUILLSTEM_REDUCE_MOTION=1, the still frame: what showing it costs at all;
//   - no walkthrough (started as the command-line tool starts it): the idle application.
// The application runs offscreen here, so drawing is measured but no display server is.
// The later pages cannot be reached from outside the application, so each moving page is also
// measured alone: this benchmark starts itself as a child that shows the page over the
// walkthrough's backdrop at the window's size (BM_Page/<page>), moving and still.
//
// Measure on a Release build (the machine is shared: run it when it is quiet, and more than
// once; pinning to a few processors, taskset -c 4-7, steadies the figures):
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DQUILLSTEM_BUILD_BENCHMARKS=ON -DQUILLSTEM_BUILD_TESTS=OFF
//   cmake --build build/release --target quillstem bench_OnboardingAnimation
//   taskset -c 4-7 build/release/bench/bench_OnboardingAnimation
// One case alone: --benchmark_filter=BM_WalkthroughMoving, or BM_Page/2/0 (the ready page,
// moving; pages 0 to 3 are welcome, workflow, ready and the reminder after skipping).
#include "CommandClient.h"
#include "SandboxedApplication.h"
#include "Views/Onboarding/OnboardingBackdrop.h"
#include "Views/Onboarding/OnboardingMenuBarReminderPage.h"
#include "Views/Onboarding/OnboardingReadyPage.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWelcomePage.h"
#include "Views/Onboarding/OnboardingWorkflowPage.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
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

// The pages measured alone, by the name the child is started with.
const char *const pageNames[] = {"welcome", "workflow", "ready", "reminder"};
constexpr int pageCount = 4;
Cost s_pagesMoving[pageCount];
Cost s_pagesStill[pageCount];
constexpr auto pageArgument = "--show-onboarding-page";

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

// What a process costs over a stretch of wall time, from a second after `ready` says it is up
// (the window's first frames and the start-up work settle).
std::optional<Cost> costOver(QProcess &process, const std::function<bool()> &ready, QString &error)
{
    const Clock::time_point deadline = Clock::now() + 20s;
    while (!ready()) {
        if (Clock::now() > deadline || process.state() != QProcess::Running) {
            SandboxedApplication::stop(process);
            error = QStringLiteral("it never came up");
            return std::nullopt;
        }
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(1s);
    const qint64 pid = process.processId();
    const auto cpuBefore = SandboxedApplication::cpuSeconds(pid);
    const qint64 switchesBefore = SandboxedApplication::contextSwitches(pid);
    const Clock::time_point began = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(stretchSeconds()));
    const auto cpuAfter = SandboxedApplication::cpuSeconds(pid);
    const qint64 switchesAfter = SandboxedApplication::contextSwitches(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - began).count();
    SandboxedApplication::stop(process);
    if (!cpuBefore || !cpuAfter) {
        error = QStringLiteral("cannot read the process's CPU time");
        return std::nullopt;
    }
    return Cost{(*cpuAfter - *cpuBefore) / wall * 100, (switchesAfter - switchesBefore) / wall};
}

// Starts the application and measures it once its socket answers.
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
    return costOver(
            application, [&] { return answersPing(socketPath); }, error);
}

// Starts this benchmark as the child that shows one page alone, and measures it once it says
// the page is on screen.
std::optional<Cost> measurePage(int page, bool reduceMotion, QString &error)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUILLSTEM_REDUCE_MOTION"),
                       reduceMotion ? QStringLiteral("1") : QStringLiteral("0"));
    child.setProcessEnvironment(environment);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QLatin1String(pageArgument), QLatin1String(pageNames[page])});
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start();
    if (!child.waitForStarted(10000)) {
        error = QStringLiteral("the page's process did not start");
        return std::nullopt;
    }
    return costOver(
            child,
            [&] {
                child.waitForReadyRead(5);
                return child.canReadLine();
            },
            error);
}

void record(benchmark::State &state,
            const std::optional<Cost> &cost,
            const QString &error,
            Cost &into)
{
    if (!cost) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    into = *cost;
    state.SetIterationTime(stretchSeconds());
    state.counters["cpu_percent"] = cost->cpuPercent;
    state.counters["switches_per_s"] = cost->switchesPerSecond;
}

void run(benchmark::State &state, bool firstLaunch, bool reduceMotion, Cost &into)
{
    for (auto _ : state) {
        QString error;
        const auto cost = measure(firstLaunch, reduceMotion, error);
        record(state, cost, error, into);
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

// Arguments: the page, and 1 for reduced motion.
void BM_Page(benchmark::State &state)
{
    const int page = int(state.range(0));
    const bool reduceMotion = state.range(1) != 0;
    state.SetLabel(std::string(pageNames[page]) + (reduceMotion ? ", still" : ", moving"));
    for (auto _ : state) {
        QString error;
        const auto cost = measurePage(page, reduceMotion, error);
        record(state, cost, error, reduceMotion ? s_pagesStill[page] : s_pagesMoving[page]);
    }
}
BENCHMARK(BM_Page)
        ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);

// The child: one page over the backdrop in a window of the walkthrough's size, until it is
// stopped. One line on standard output says the page is on screen.
int showPage(int argc, char **argv, const QString &name)
{
    QApplication application(argc, argv);
    const bool reduceMotion = qEnvironmentVariableIntValue("QUILLSTEM_REDUCE_MOTION") != 0;
    QWidget window;
    window.setFixedSize(OnboardingView::contentWidth, OnboardingView::contentHeight);
    auto *backdrop = new OnboardingBackdrop(&window);
    backdrop->setGeometry(window.rect());
    QWidget *page = nullptr;
    if (name == QLatin1String("welcome"))
        page = new OnboardingWelcomePage(reduceMotion);
    else if (name == QLatin1String("workflow"))
        page = new OnboardingWorkflowPage(reduceMotion);
    else if (name == QLatin1String("ready"))
        page = new OnboardingReadyPage(QStringLiteral("SampleApp – iPhone 16"), reduceMotion);
    else if (name == QLatin1String("reminder"))
        page = new OnboardingMenuBarReminderPage(reduceMotion);
    if (!page)
        return 2;
    page->setParent(&window);
    page->setGeometry(0,
                      0,
                      OnboardingView::contentWidth,
                      OnboardingView::contentHeight - OnboardingView::footerHeight - 1);
    window.show();
    QTimer::singleShot(0, &window, [] {
        std::printf("shown\n");
        std::fflush(stdout);
    });
    return application.exec();
}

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
    if (argc == 3 && qstrcmp(argv[1], pageArgument) == 0)
        return showPage(argc, argv, QString::fromLocal8Bit(argv[2]));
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
    for (int page = 0; page < pageCount; ++page) {
        const QString moving
                = QStringLiteral("page %1 alone, moving").arg(QLatin1String(pageNames[page]));
        const QString still
                = QStringLiteral("page %1 alone, still").arg(QLatin1String(pageNames[page]));
        printCost(qPrintable(moving), s_pagesMoving[page], "");
        printCost(qPrintable(still), s_pagesStill[page], "");
    }
    return 0;
}
