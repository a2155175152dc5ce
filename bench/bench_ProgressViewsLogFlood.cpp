// The progress views and the build log window over a flooding log: a 19 MB build log arrives in
// pipe-sized pieces as fast as the main thread takes them, while a run progress view with its
// build log open and the build log window are both on screen (offscreen platform). Measured:
//   - BM_FloodWithViewsShown: "worstStall_ms", the worst lateness of a 5 ms heartbeat timer on
//     the main thread while the pieces arrive and the views follow them, and "worstBusy_ms", the
//     main thread's own processor time within that gap (on a loaded machine the rest is waiting
//     for a processor). The argument chooses what is on screen: 0 nothing (the store alone),
//     1 the run progress view with its build log open, 2 the build log window, 3 both;
//   - BM_ShowLogWindowOverFinishedLog: "show_ms", from asking for a new build log window over the
//     finished 19 MB log until its text has been drawn once.
// Goals: no stall over 50 ms; the window shows within 1 s.
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLSTEM_BUILD_BENCHMARKS=ON
//   cmake --build build/release --target bench_ProgressViewsLogFlood
//   build/release/bench/bench_ProgressViewsLogFlood
#include "Models/RunnerConfiguration.h"
#include "Platform/AppPaths.h"
#include "Platform/UserDefaults.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunLogStore.h"
#include "ViewModels/Log/LogWindowModel.h"
#include "ViewModels/Progress/RunProgressLog.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Log/LogTextView.h"
#include "Views/Log/LogView.h"
#include "Views/Log/LogWindowController.h"
#include "Views/Progress/RunProgressView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype logSize = 19 * 1000 * 1000;
// What one read of a build's output pipe brings at most.
constexpr qsizetype pieceSize = 64 * 1024;

// Link and compile steps of a large project, a diagnostic now and then.
QString floodText()
{
    QString text;
    text.reserve(logSize + 1024);
    for (int step = 0; text.size() < logSize; ++step) {
        const QString file
                = QStringLiteral("/Users/dev/Projects/Large/Sources/Module%1/Type%2.swift")
                          .arg(step % 53)
                          .arg(step);
        text += QStringLiteral("CompileSwift normal arm64 ") + file
                + QStringLiteral(
                        " (in target 'Large' from project 'Large')\n    cd "
                        "/Users/dev/Projects/Large\n"
                        "    builtin-swiftTaskExecution -- swift-frontend -c -primary-file ")
                + file + QStringLiteral(" -target arm64-apple-ios17.0-simulator -Onone\n\n");
        if (step % 97 == 0)
            text += file + QStringLiteral(":7:3: warning: result of call is unused\n");
        if (step % 991 == 0)
            text += file
                    + QStringLiteral(
                            ":19:11: error: cannot convert value of type 'Int' to 'String'\n");
    }
    return text;
}

RunnerConfiguration configuration()
{
    RunnerConfiguration configuration;
    configuration.id = QUuid::createUuid();
    configuration.name = QStringLiteral("Large Debug");
    configuration.scheme = QStringLiteral("Large");
    configuration.buildConfiguration = QStringLiteral("Debug");
    configuration.destination.identifier = QStringLiteral("SIM-1");
    configuration.destination.name = QStringLiteral("iPhone 16");
    configuration.destination.platform = QStringLiteral("iOS Simulator");
    configuration.destination.isEligible = true;
    return configuration;
}

struct Scene
{
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("Quillstem.conf"))};
    QuillstemPreferences preferences{&defaults};
    RunLogStore logStore{AppPaths(folder.filePath(QStringLiteral("Quillstem")))};
    RunProgressViewModel model;
    QString flood = floodText();
};

Scene &scene()
{
    static Scene instance;
    return instance;
}

// The main thread's processor time so far, in milliseconds.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// How late a 5 ms timer fires on the main thread while the event loop is kept busy, and how much
// of that lateness the main thread spent working (the rest is other processes on a loaded
// machine).
struct Heartbeat
{
    using Clock = std::chrono::steady_clock;
    static constexpr auto beat = std::chrono::milliseconds(5);
    QTimer timer;
    Clock::time_point last = Clock::now();
    double lastBusy = threadMilliseconds();
    double worst = 0;
    double worstBusy = 0;

    Heartbeat()
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            const Clock::time_point now = Clock::now();
            const double busy = threadMilliseconds();
            worst = std::max(worst,
                             std::chrono::duration<double, std::milli>(now - last - beat).count());
            worstBusy = std::max(worstBusy, busy - lastBusy);
            last = now;
            lastBusy = busy;
        });
    }
    void start()
    {
        last = Clock::now();
        lastBusy = threadMilliseconds();
        timer.start(beat);
    }
};

// Counts the drawings of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

void BM_FloodWithViewsShown(benchmark::State &state)
{
    Scene &setup = scene();
    double worstStall = 0;
    double worstBusy = 0;
    for (auto _ : state) {
        setup.model.configure(configuration());
        setup.model.update(RunnerActivity::building(), std::nullopt, {}, std::nullopt);
        setup.model.setLogExpanded(true);
        const bool showsProgress = state.range(0) & 1;
        const bool showsWindow = state.range(0) & 2;
        RunProgressLog log(&setup.logStore, &setup.preferences);
        RunProgressView progress(&setup.model, &log, {});
        if (showsProgress)
            progress.show();
        LogWindowController window(std::make_unique<LogWindowModel>(&setup.logStore));
        if (showsWindow)
            window.showWindow();
        setup.logStore.begin(QUuid::createUuid(), configuration());
        QApplication::processEvents();

        Heartbeat heartbeat;
        QEventLoop done;
        qsizetype offset = 0;
        QTimer feeder;
        QObject::connect(&feeder, &QTimer::timeout, &feeder, [&] {
            if (offset >= setup.flood.size()) {
                feeder.stop();
                // Whatever the views still owe is drawn before the end.
                QTimer::singleShot(100, &done, &QEventLoop::quit);
                return;
            }
            const qsizetype length = std::min(pieceSize, setup.flood.size() - offset);
            setup.logStore.append(QStringView(setup.flood).mid(offset, length));
            offset += length;
        });
        QElapsedTimer elapsed;
        elapsed.start();
        heartbeat.start();
        feeder.start(0);
        done.exec();
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
        worstStall = std::max(worstStall, heartbeat.worst);
        worstBusy = std::max(worstBusy, heartbeat.worstBusy);
        if (showsWindow && window.view()->shownText().size() != setup.logStore.text().size()) {
            state.SkipWithError("the build log window did not follow the log");
            return;
        }
        setup.logStore.setComplete(true);
    }
    state.counters["worstStall_ms"] = worstStall;
    state.counters["logCharacters"] = double(setup.logStore.text().size());
    state.counters["worstBusy_ms"] = worstBusy;
    std::printf("Views %lld: worst main-thread stall while flooding %.1f ms, of which the main "
                "thread worked %.1f ms (goal: at most 50 ms)\n",
                static_cast<long long>(state.range(0)),
                worstStall,
                worstBusy);
}
BENCHMARK(BM_FloodWithViewsShown)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(2)
        ->ArgName("views")
        ->Arg(0)
        ->Arg(1)
        ->Arg(2)
        ->Arg(3);

void BM_ShowLogWindowOverFinishedLog(benchmark::State &state)
{
    Scene &setup = scene();
    if (setup.logStore.text().size() < logSize) {
        setup.logStore.begin(QUuid::createUuid(), configuration());
        setup.logStore.append(setup.flood);
        setup.logStore.setComplete(true);
    }
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        LogWindowController window(std::make_unique<LogWindowModel>(&setup.logStore));
        PaintCounter counter;
        window.view()->textView()->viewport()->installEventFilter(&counter);
        window.showWindow();
        while (counter.paints == 0)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        const double milliseconds = double(elapsed.nsecsElapsed()) / 1e6;
        state.SetIterationTime(milliseconds / 1000);
        worst = std::max(worst, milliseconds);
        window.window()->close();
    }
    state.counters["show_ms"] = worst;
    std::printf("Build log window shown over %lld characters in %.0f ms (goal: within 1000 ms)\n",
                static_cast<long long>(setup.logStore.text().size()),
                worst);
}
BENCHMARK(BM_ShowLogWindowOverFinishedLog)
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
