// Short jobs a build's script leaves behind, watched from outside: the real application runs as a
// child process in a sandbox (its own home, offscreen, the stand-in toolchain as its system root)
// and builds, started over its socket, a project whose xcodebuild is a bash script. Before the
// stand-in's own build the script starts a job that lives 50 ms every 10 ms for 30 s, in one of
// two ways that fork as often and wait alike:
//   - orphaned, `( (sleep 0.05) & )`: the job's parent ends at once, so the job comes to Quillstem
//     (the subreaper of everything it starts) and its end is Quillstem's to reap;
//   - waited for, `sleep 0.05 & ( : )`: the script's shell is the job's parent and reaps it, and
//     waits for a subshell as it waits for the orphaning one; nothing of it reaches Quillstem.
// Where forks are slow the loop starts fewer jobs than one every 10 ms: the count is printed.
// Each build has an application of its own. A client on a thread of its own pings every 20 ms,
// one connection a ping; the answers come from the main thread, so a slow ping is the main thread
// stalled as a user or an agent meets it.
//
// Figures, for each build:
//   - Quillstem's CPU time (user and system, all its threads) from the start request until a
//     second after the build has ended, and the orphaning build's as a multiple of the waited
//     one's (goal <= 1.5);
//   - the worst and the 99th percentile ping over the same time (goal for the orphaning build's
//     worst: <= 16 ms, one frame, on an idle machine);
//   - the zombies below Quillstem (its children that have exited and are not reaped yet): the
//     most seen while the build ran, and a second after its end;
//   - the jobs the script started and the build's time, which show that both builds ran alike.
//
// Measure on a Release build, on a quiet machine (about 75 s):
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DQUILLSTEM_BUILD_BENCHMARKS=ON -DQUILLSTEM_BUILD_TESTS=OFF
//   cmake --build build/release --target quillstem xcode-standin bench_OrphaningBuild
//   build/release/bench/bench_OrphaningBuild
// QUILLSTEM_BENCH_SECONDS=5 shortens each script's loop for a quick try.
#include "BenchFigures.h"
#include "CommandClient.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "SandboxedApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using CommandClient::Clock;
using CommandClient::exchange;
using CommandClient::Exchange;
using CommandClient::milliseconds;
using SandboxedApplication::besideBenchmarks;
using namespace std::chrono_literals;

constexpr int loopSeconds = 30;
constexpr int jobPauseMilliseconds = 10;
constexpr int jobMilliseconds = 50;
constexpr auto pingPause = 20ms;
// What the application does once a build has ended: the last jobs' ends, the group's release.
constexpr auto afterTheEnd = 1s;

int secondsOfTheLoop()
{
    const int seconds = qEnvironmentVariableIntValue("QUILLSTEM_BENCH_SECONDS");
    return seconds > 0 ? seconds : loopSeconds;
}

QString secondsText(int milliseconds)
{
    return QString::number(milliseconds / 1000.0);
}

// The job, as the script starts it.
QString orphanedJob()
{
    return QStringLiteral("( (sleep %1) & )").arg(secondsText(jobMilliseconds));
}
QString waitedJob()
{
    return QStringLiteral("sleep %1 & ( : )").arg(secondsText(jobMilliseconds));
}

struct Watched
{
    double cpuSeconds = 0;
    double buildSeconds = 0;
    std::vector<double> pings;
    int mostZombies = 0;
    int zombiesAfter = 0;
    int jobs = 0;
};

std::optional<Watched> s_waited;
std::optional<Watched> s_orphaning;

// The application with its own home folder and a stand-in system root whose xcodebuild starts
// `job` over and over before it builds; a configuration for the sample project on this Mac.
struct Sandbox
{
    QTemporaryDir folder;
    QString root = folder.filePath(QStringLiteral("root"));
    QString home = folder.filePath(QStringLiteral("home"));
    QString socketPath = folder.filePath(QStringLiteral("q.sock"));
    QString jobCount = folder.filePath(QStringLiteral("jobs"));
    QProcess application;
    QString error;
    std::unique_ptr<CommandClient::Pinger> pinger;

    explicit Sandbox(const QString &job)
    {
        QDir().mkpath(home);
        const QString standin
                = besideBenchmarks(QStringLiteral("tools/xcode-standin/xcode-standin"));
        if (QProcess::execute(standin, {QStringLiteral("make-root"), root}) != 0) {
            error = QStringLiteral("make-root failed");
            return;
        }
        if (!writeBuildScript(job, standin)) {
            error = QStringLiteral("cannot write the build script");
            return;
        }
        SandboxedApplication::startInRoot(application, home, socketPath, root);
        if (!CommandClient::answersWithin(socketPath, 60s)) {
            error = QStringLiteral("the socket never answered");
            return;
        }
        QuillstemCommandRequest create
                = QuillstemCommandRequest::forCommand(QuillstemCommandName::createConfiguration);
        create.projectPath = root + QStringLiteral("/Projects/SampleApp/SampleApp.xcodeproj");
        create.destinationReference = QStringLiteral("My Mac");
        create.configurationName = QStringLiteral("Jobs");
        create.makeActive = true;
        const Exchange created = exchange(socketPath, create);
        if (!created.response || !created.response->ok) {
            error = QStringLiteral("createConfiguration failed");
            return;
        }
        // Whatever the application does once at start is over before the build.
        std::this_thread::sleep_for(1s);
        pinger = std::make_unique<CommandClient::Pinger>(socketPath, pingPause);
        pinger->start();
    }

    ~Sandbox()
    {
        // First the application: a ping it never answers would keep the pinger waiting.
        SandboxedApplication::stop(application);
        pinger.reset();
        SandboxedApplication::endWhatItLeft();
    }

    // The build's xcodebuild: the job loop, then the stand-in as xcodebuild; queries go straight
    // to the stand-in. The loop's pause is a read that times out on a pipe nobody writes to: it
    // forks nothing, so the job's line is all the loop forks.
    bool writeBuildScript(const QString &job, const QString &standin) const
    {
        const QString path = root
                + QStringLiteral("/Applications/Xcode.app/Contents/Developer/"
                                 "usr/bin/xcodebuild");
        QFile::remove(path);
        QFile script(path);
        const QString text
                = QStringLiteral("#!/bin/bash\n"
                                 "if [[ \" $* \" == *\" build \"* ]]; then\n"
                                 "  exec {pause}<> <(:)\n"
                                 "  started=0\n"
                                 "  while (( SECONDS < %1 )); do\n"
                                 "    %2\n"
                                 "    read -t %3 -u \"$pause\"\n"
                                 "    started=$((started + 1))\n"
                                 "  done\n"
                                 "  exec {pause}<&-\n"
                                 "  wait\n"
                                 "  echo \"$started\" > '%4'\n"
                                 "fi\n"
                                 "exec -a \"$0\" '%5' \"$@\"\n")
                          .arg(secondsOfTheLoop())
                          .arg(job, secondsText(jobPauseMilliseconds), jobCount, standin);
        return script.open(QIODevice::WriteOnly) && script.write(text.toUtf8()) > 0
                && script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                         | QFileDevice::ExeOwner);
    }

    std::optional<QuillstemCommandStatus> status() const
    {
        const Exchange asked = exchange(
                socketPath, QuillstemCommandRequest::forCommand(QuillstemCommandName::status));
        return asked.response ? asked.response->status : std::nullopt;
    }
};

// Starts the build and follows it until the status turns idle, counting the zombies below
// Quillstem every quarter of a second, then waits a second more. Quillstem is asked nothing until
// the script's loop is over: a stalled main thread would hold up the count.
std::optional<Watched> watchBuild(Sandbox &box, QString &error)
{
    const qint64 pid = box.application.processId();
    Watched watched;
    const std::optional<double> cpuBefore = SandboxedApplication::cpuSeconds(pid);
    QuillstemCommandRequest start
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::start);
    start.operation = QuillstemRequestedOperation::build;
    const Exchange started = exchange(box.socketPath, start);
    if (!cpuBefore || !started.response || !started.response->ok) {
        error = QStringLiteral("the build was not started");
        return std::nullopt;
    }
    const Clock::time_point deadline
            = started.sent + std::chrono::seconds(secondsOfTheLoop()) + 120s;
    std::optional<QuillstemCommandStatus> status;
    Clock::time_point idle;
    for (;;) {
        watched.mostZombies
                = std::max(watched.mostZombies, SandboxedApplication::zombieChildren(pid));
        status = QFile::exists(box.jobCount) ? box.status() : std::nullopt;
        if (status && !status->activeOperation) {
            idle = Clock::now();
            break;
        }
        if (Clock::now() > deadline) {
            error = QStringLiteral("the build had not ended two minutes after its loop");
            return std::nullopt;
        }
        if (box.application.waitForFinished(0)) {
            error = QStringLiteral("the application ended during the build");
            return std::nullopt;
        }
        std::this_thread::sleep_for(250ms);
    }
    std::this_thread::sleep_for(afterTheEnd);
    const std::optional<double> cpuAfter = SandboxedApplication::cpuSeconds(pid);
    watched.zombiesAfter = SandboxedApplication::zombieChildren(pid);
    const Clock::time_point end = Clock::now();
    if (!cpuAfter || !status->lastCompletion
        || status->lastCompletion->outcome != QuillstemCommandOutcome::succeeded) {
        error = QStringLiteral("the build did not succeed");
        return std::nullopt;
    }
    watched.cpuSeconds = *cpuAfter - *cpuBefore;
    watched.buildSeconds = milliseconds(idle - started.sent) / 1e3;
    watched.pings = box.pinger->latenciesBetween(started.sent, end);
    QFile count(box.jobCount);
    watched.jobs = count.open(QIODevice::ReadOnly) ? count.readAll().trimmed().toInt() : 0;
    return watched;
}

void measure(benchmark::State &state, const QString &job, std::optional<Watched> &figures)
{
    for (auto _ : state) {
        Sandbox box(job);
        if (!box.error.isEmpty()) {
            state.SkipWithError(qPrintable(box.error));
            return;
        }
        QString error;
        figures = watchBuild(box, error);
        if (!figures) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.SetIterationTime(figures->buildSeconds);
    }
    state.counters["cpu_s"] = figures->cpuSeconds;
    state.counters["worstPing_ms"] = BenchFigures::worst(figures->pings);
    state.counters["mostZombies"] = figures->mostZombies;
}

void BM_WaitedJobs(benchmark::State &state)
{
    measure(state, waitedJob(), s_waited);
}
BENCHMARK(BM_WaitedJobs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_OrphanedJobs(benchmark::State &state)
{
    measure(state, orphanedJob(), s_orphaning);
}
BENCHMARK(BM_OrphanedJobs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// One figure of both builds, the waited one first; a missing build shows as "-".
void printRow(const char *figure, const char *unit, int decimals, double (*of)(const Watched &))
{
    const auto column = [&](const std::optional<Watched> &watched) {
        return watched ? QString::number(of(*watched), 'f', decimals) : QStringLiteral("-");
    };
    std::printf("%-52s %10s %10s %s\n",
                figure,
                qPrintable(column(s_waited)),
                qPrintable(column(s_orphaning)),
                unit);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!SandboxedApplication::adoptWhatItLeaves()) {
        std::fprintf(stderr, "cannot adopt what the application leaves behind\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!s_waited && !s_orphaning)
        return 1;
    std::printf("\n%d s of a %d ms job every %d ms, pinged every %d ms\n",
                secondsOfTheLoop(),
                jobMilliseconds,
                jobPauseMilliseconds,
                int(pingPause.count()));
    std::printf("%-52s %10s %10s\n", "", "waited", "orphaning");
    printRow("Quillstem's CPU time, start to a second after the end",
             "s",
             2,
             [](const Watched &watched) { return watched.cpuSeconds; });
    printRow("worst ping", "ms", 1, [](const Watched &watched) {
        return BenchFigures::worst(watched.pings);
    });
    printRow("99th percentile ping", "ms", 1, [](const Watched &watched) {
        return BenchFigures::percentile(watched.pings, 0.99);
    });
    printRow("pings", "", 0, [](const Watched &watched) { return double(watched.pings.size()); });
    printRow("zombies below Quillstem, most seen while building",
             "",
             0,
             [](const Watched &watched) { return double(watched.mostZombies); });
    printRow("zombies below Quillstem, a second after the end", "", 0, [](const Watched &watched) {
        return double(watched.zombiesAfter);
    });
    printRow("jobs the script started", "", 0, [](const Watched &watched) {
        return double(watched.jobs);
    });
    printRow("build, start request to idle", "s", 1, [](const Watched &watched) {
        return watched.buildSeconds;
    });
    if (s_waited && s_orphaning) {
        const double ratio = s_orphaning->cpuSeconds / std::max(s_waited->cpuSeconds, 0.01);
        const double worstPing = BenchFigures::worst(s_orphaning->pings);
        std::printf("\n%-52s %10.2f     (goal <= 1.5) %s\n",
                    "orphaning CPU time as a multiple of waited",
                    ratio,
                    ratio <= 1.5 ? "met" : "MISSED");
        std::printf("%-52s %10.1f ms  (goal <= 16, idle machine) %s\n",
                    "worst ping of the orphaning build",
                    worstPing,
                    worstPing <= 16 ? "met" : "MISSED");
    }
    return 0;
}
