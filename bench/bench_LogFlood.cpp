// A build that floods the log, watched from outside: the real application runs as a child
// process in a sandbox (its own home, the stand-in toolchain as its system root) and is driven
// over its socket, as an agent drives it. The stand-in replays a 19 MB build log as fast as it
// can print it. A pinging client on a thread of its own asks "ping" every few milliseconds; the
// socket's answers come from the main thread, so the worst ping latency is the worst stall of
// the main thread as a user or an agent would meet it. A build started over the socket has the
// command-line progress panel on screen (offscreen), following every piece of the log: the
// sandbox asks for it with the presentation preference "always".
//
// Figures, each with its goal (the whole reads and the failure lines beside `cat` and `grep -E`
// of the same bytes, as ratios; goals 2x and 4x):
//   - the slowest flooded build, from its start until the status turns idle, beyond the mean of
//     BM_BarePrint: <= 1 s;
//   - worst stall while the build floods the log (from its start until the status turns idle),
//     and around its end (from shortly before the status turns idle until a second after):
//     <= 50 ms each;
//   - "showOperation", "readLog" with logSummaryOnly, "readLog" with logErrorsOnly on an
//     operation with a 19 MB log, both the live one and a retained one: <= 50 ms of stall;
//   - resident memory, idle, after six such builds and after an agent read a whole 19 MB log:
//     <= 80 MB;
//   - "readLog" of a whole 19 MB log, time to the first byte of the answer: <= 150 ms.
// BM_BarePrint is the stand-in's build printing the same log to /dev/null, for scale.
//
// Measure on a Release build (the machine is shared: run it when it is quiet, and more than
// once; pinning to a few processors, taskset -c 4-7, steadies the figures):
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DQUILLSTEM_BUILD_BENCHMARKS=ON -DQUILLSTEM_BUILD_TESTS=OFF
//   cmake --build build/release --target quillstem xcode-standin bench_LogFlood
//   build/release/bench/bench_LogFlood
#include "CommandClient.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/QuillstemSocket.h"
#include "Models/JsonDecodingError.h"
#include "Models/JsonReading.h"
#include "Platform/AppPaths.h"
#include "Platform/UserDefaults.h"
#include "SandboxedApplication.h"
#include "Services/BuildService.h"
#include "Services/ConfigurationStoreSnapshot.h"
#include "Services/QuillstemPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using CommandClient::drained;
using CommandClient::exchange;
using CommandClient::Exchange;
using CommandClient::Pinger;

constexpr qint64 logSize = 19 * 1000 * 1000;
constexpr int floodCount = 6;

using CommandClient::milliseconds;

using SandboxedApplication::besideBenchmarks;

// Compile steps with long command lines and the odd warning and error, as a large Swift project
// prints them.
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
        out += "    /Applications/Xcode.app/Contents/Developer/Toolchains/XcodeDefault.xctoolchain/"
               "usr/bin/swift-frontend -frontend -c -primary-file "
                + path + " -target arm64-apple-ios17.0-simulator -Onone -module-name SampleApp\n\n";
        const int roll = int(random.bounded(1000));
        if (roll < 20)
            out += path
                    + ":12:5: warning: variable 'value' was never mutated; consider changing "
                      "to 'let' constant\n";
        else if (roll < 22)
            out += path + ":40:9: error: cannot find 'helper' in scope\n";
    }
    return out;
}

// The application with its own home folder, a stand-in system root whose sample project floods
// its build log, and a configuration for that project.
struct Sandbox
{
    QTemporaryDir folder;
    QString root;
    QString socketPath;
    QProcess application;
    QString error;
    std::unique_ptr<Pinger> pinger;

    Sandbox()
    {
        root = folder.filePath(QStringLiteral("root"));
        if (QProcess::execute(besideBenchmarks(QStringLiteral("tools/xcode-standin/xcode-standin")),
                              {QStringLiteral("make-root"), root})
            != 0) {
            error = QStringLiteral("make-root failed");
            return;
        }
        const QString project = root + QStringLiteral("/Projects/SampleApp/SampleApp.xcodeproj");
        QFile log(project + QStringLiteral("/flood.log"));
        if (!log.open(QIODevice::WriteOnly) || log.write(generateLog()) < logSize) {
            error = QStringLiteral("cannot write the flood log");
            return;
        }
        log.close();
        QFile side(project + QStringLiteral("/xcode-standin.json"));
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

        const QString home = folder.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        {
            // The progress panel follows every build, whatever the default becomes.
            UserDefaults defaults(home + QStringLiteral("/.config/Quillstem/Quillstem.conf"));
            QuillstemPreferences(&defaults).setRunProgressPresentation(
                    RunProgressPresentation::always);
        }
        socketPath = folder.filePath(QStringLiteral("q.sock"));
        SandboxedApplication::startInRoot(application, home, socketPath, root);
        if (!application.waitForStarted(10000)) {
            error = QStringLiteral("the application did not start");
            return;
        }
        if (!CommandClient::answersWithin(socketPath, 20s)) {
            error = QStringLiteral("the socket never answered");
            return;
        }

        QuillstemCommandRequest create
                = QuillstemCommandRequest::forCommand(QuillstemCommandName::createConfiguration);
        create.projectPath = project;
        create.destinationReference = QStringLiteral("My Mac");
        create.configurationName = QStringLiteral("Flood");
        create.makeActive = true;
        const Exchange created = exchange(socketPath, create);
        if (!created.response || !created.response->ok) {
            error = QStringLiteral("createConfiguration failed: ")
                    + (created.response && created.response->error
                               ? created.response->error->message
                               : QString());
            return;
        }
        pinger = std::make_unique<Pinger>(socketPath);
        pinger->start();
    }

    ~Sandbox()
    {
        pinger.reset();
        SandboxedApplication::stop(application);
    }

    std::optional<double> resident() const
    {
        return SandboxedApplication::residentMegabytes(application.processId());
    }
    AppPaths paths() const
    {
        return AppPaths(folder.filePath(QStringLiteral("home/.local/share/Quillstem")));
    }
};

Sandbox &sandbox()
{
    static Sandbox instance;
    return instance;
}

struct Figures
{
    double bareSeconds = 0;
    double floodSeconds = 0;
    double worstWhileFlooding = 0;
    double worstAroundTheEnd = 0;
    double worstQuery = 0;
    QString worstQueryName;
    double residentAfterFloods = 0;
    double residentAfterWholeRead = 0;
    double wholeReadFirstByte = 0;
    QList<QUuid> operations;
} s_figures;

void BM_BarePrint(benchmark::State &state)
{
    Sandbox &box = sandbox();
    if (!box.error.isEmpty()) {
        state.SkipWithError(qPrintable(box.error));
        return;
    }
    // The build command of the configuration the application made, as its build service runs it.
    QFile stored(box.paths().configurationsFile());
    const auto object = stored.open(QIODevice::ReadOnly) ? Json::parseObject(stored.readAll())
                                                         : JsonResult<QJsonObject>();
    const auto snapshot = object
            ? ConfigurationStoreSnapshot::fromJson(*object)
            : JsonResult<ConfigurationStoreSnapshot>(std::unexpected(object.error()));
    if (!snapshot || !snapshot->activeConfiguration()) {
        state.SkipWithError("no configuration");
        return;
    }
    QTemporaryDir derivedData;
    const RunnerConfiguration &configuration = *snapshot->activeConfiguration();
    const Command command = BuildService::xcodebuildCommand(
            configuration, derivedData.path(), BuildService::buildActionArguments(configuration));
    QProcessEnvironment environment;
    for (auto entry = command.environment.cbegin(); entry != command.environment.cend(); ++entry)
        environment.insert(entry.key(), entry.value());
    double total = 0;
    int count = 0;
    for (auto _ : state) {
        QProcess build;
        build.setProcessEnvironment(environment);
        if (command.currentDirectoryURL)
            build.setWorkingDirectory(command.currentDirectoryURL->toLocalFile());
        build.setStandardOutputFile(QProcess::nullDevice());
        build.setStandardErrorFile(QProcess::nullDevice());
        const Clock::time_point started = Clock::now();
        build.start(command.executableURL.toLocalFile(), command.arguments);
        build.waitForFinished(-1);
        const double seconds = milliseconds(Clock::now() - started) / 1e3;
        state.SetIterationTime(seconds);
        if (build.exitCode() != 0) {
            state.SkipWithError("the bare build failed");
            return;
        }
        total += seconds;
        ++count;
    }
    if (count > 0)
        s_figures.bareSeconds = total / count;
}
BENCHMARK(BM_BarePrint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Starts a build, follows it as an agent does (status and the last lines every 50 ms) until the
// status turns idle, then keeps watching for a second.
void BM_FloodedBuildOverTheSocket(benchmark::State &state)
{
    Sandbox &box = sandbox();
    if (!box.error.isEmpty()) {
        state.SkipWithError(qPrintable(box.error));
        return;
    }
    for (auto _ : state) {
        QuillstemCommandRequest start
                = QuillstemCommandRequest::forCommand(QuillstemCommandName::start);
        start.operation = QuillstemRequestedOperation::build;
        const Exchange started = exchange(box.socketPath, start);
        if (!started.response || !started.response->ok || !started.response->operationID) {
            state.SkipWithError("the start was refused");
            return;
        }
        s_figures.operations.append(*started.response->operationID);
        Clock::time_point idle;
        std::optional<QuillstemCommandStatus> status;
        for (;;) {
            const Exchange asked
                    = exchange(box.socketPath,
                               QuillstemCommandRequest::forCommand(QuillstemCommandName::status));
            QuillstemCommandRequest tail
                    = QuillstemCommandRequest::forCommand(QuillstemCommandName::readLog);
            tail.logTailLineCount = 20;
            (void)exchange(box.socketPath, tail);
            if (asked.response && asked.response->status
                && !asked.response->status->activeOperation) {
                idle = asked.answered;
                status = asked.response->status;
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        std::this_thread::sleep_for(1s);
        const double seconds = milliseconds(idle - started.sent) / 1e3;
        state.SetIterationTime(seconds);
        s_figures.floodSeconds = std::max(s_figures.floodSeconds, seconds);
        s_figures.worstWhileFlooding = std::max(s_figures.worstWhileFlooding,
                                                box.pinger->worstBetween(started.answered, idle));
        s_figures.worstAroundTheEnd = std::max(s_figures.worstAroundTheEnd,
                                               box.pinger->worstBetween(idle - 100ms, idle + 1s));
        if (!status->lastCompletion
            || status->lastCompletion->outcome != QuillstemCommandOutcome::succeeded) {
            state.SkipWithError("the flooded build did not succeed");
            return;
        }
    }
    state.counters["worstStallWhileFlooding_ms"] = s_figures.worstWhileFlooding;
    state.counters["worstStallAroundTheEnd_ms"] = s_figures.worstAroundTheEnd;
}
BENCHMARK(BM_FloodedBuildOverTheSocket)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(floodCount);

// Summaries and failure lines of a 19 MB log: the last operation's (the live log) and the
// first one's (a retained log), each asked twice (the second time a retained summary is known).
void BM_QueriesOfA19MBLog(benchmark::State &state)
{
    Sandbox &box = sandbox();
    if (!box.error.isEmpty() || s_figures.operations.size() < 2) {
        state.SkipWithError("no flooded operations");
        return;
    }
    double worstStall = 0;
    double worstAnswer = 0;
    for (auto _ : state) {
        for (const QUuid &operation :
             {s_figures.operations.constLast(), s_figures.operations.constFirst()}) {
            const QString which = operation == s_figures.operations.constLast()
                    ? QStringLiteral("live")
                    : QStringLiteral("retained");
            QuillstemCommandRequest show
                    = QuillstemCommandRequest::forCommand(QuillstemCommandName::showOperation);
            show.operationID = operation;
            QuillstemCommandRequest summary
                    = QuillstemCommandRequest::forCommand(QuillstemCommandName::readLog);
            summary.logOperationID = operation;
            summary.logSummaryOnly = true;
            QuillstemCommandRequest failures
                    = QuillstemCommandRequest::forCommand(QuillstemCommandName::readLog);
            failures.logOperationID = operation;
            failures.logErrorsOnly = true;
            const QList<std::pair<QString, QuillstemCommandRequest>> queries{
                    {QStringLiteral("showOperation"), show},
                    {QStringLiteral("readLog logSummaryOnly"), summary},
                    {QStringLiteral("readLog logErrorsOnly"), failures}};
            for (const auto &[name, request] : queries) {
                const Exchange answer = exchange(box.socketPath, request);
                if (!answer.response || !answer.response->ok) {
                    state.SkipWithError(qPrintable(name + QStringLiteral(" failed")));
                    return;
                }
                // Pings still waiting when the answer came may yet be late: give them time.
                std::this_thread::sleep_for(100ms);
                const double stall = box.pinger->worstBetween(answer.sent, answer.answered);
                worstAnswer = std::max(worstAnswer, milliseconds(answer.answered - answer.sent));
                if (stall > s_figures.worstQuery) {
                    s_figures.worstQuery = stall;
                    s_figures.worstQueryName = name + QStringLiteral(", ") + which;
                }
                worstStall = std::max(worstStall, stall);
            }
        }
    }
    state.counters["worstStall_ms"] = worstStall;
    state.counters["slowestAnswer_ms"] = worstAnswer;
}
BENCHMARK(BM_QueriesOfA19MBLog)->Unit(benchmark::kMillisecond)->Iterations(2);

// Resident memory once the application sits idle after the floods, then the time to the first
// byte of a whole 19 MB log and the resident memory once that reader went away.
void BM_MemoryAndAWholeRead(benchmark::State &state)
{
    Sandbox &box = sandbox();
    if (!box.error.isEmpty() || s_figures.operations.isEmpty()) {
        state.SkipWithError("no flooded operations");
        return;
    }
    for (auto _ : state) {
        std::this_thread::sleep_for(2s);
        s_figures.residentAfterFloods = box.resident().value_or(0);
        QuillstemCommandRequest whole
                = QuillstemCommandRequest::forCommand(QuillstemCommandName::readLog);
        const Exchange answer = exchange(box.socketPath, whole);
        if (!answer.response || !answer.response->ok || !answer.response->log
            || answer.response->log->text.size() < logSize) {
            state.SkipWithError("the whole log was not read");
            return;
        }
        s_figures.wholeReadFirstByte = milliseconds(answer.firstByte - answer.sent);
        state.SetIterationTime(milliseconds(answer.answered - answer.sent) / 1e3);
        std::this_thread::sleep_for(2s);
        s_figures.residentAfterWholeRead = box.resident().value_or(0);
    }
    state.counters["firstByte_ms"] = s_figures.wholeReadFirstByte;
    state.counters["residentAfterFloods_MiB"] = s_figures.residentAfterFloods;
    state.counters["residentAfterWholeRead_MiB"] = s_figures.residentAfterWholeRead;
}
BENCHMARK(BM_MemoryAndAWholeRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Time until a program's standard output is read to its end, as a client reads an answer.
double readingAll(const QString &program, const QStringList &arguments)
{
    QProcess reference;
    reference.setStandardErrorFile(QProcess::nullDevice());
    const Clock::time_point began = Clock::now();
    reference.start(program, arguments);
    qint64 bytes = 0;
    while (reference.waitForReadyRead(-1))
        bytes += reference.readAll().size();
    reference.waitForFinished(-1);
    bytes += reference.readAll().size();
    return bytes > 0 ? milliseconds(Clock::now() - began) : -1;
}

struct Reads
{
    double cat = 0;
    double grep = 0;
    // By log (live, retained): whole read, its first byte, the worst ping beside it; failure
    // lines asked the first and the second time.
    double whole[2] = {};
    double firstByte[2] = {};
    double stall[2] = {};
    double errorsFirst[2] = {};
    double errorsAgain[2] = {};
    // The build stage alone (nearly all of the log), asked the first and the second time.
    double stageFirst[2] = {};
    double stageAgain[2] = {};
} s_reads;

// The whole log, live and retained, beside `cat` of the same bytes read through a pipe, both
// read to their end and dropped as they come; the failure lines and the build stage beside
// `grep -E` of the same file, each asked twice.
void BM_WholeReadsBesideCat(benchmark::State &state)
{
    Sandbox &box = sandbox();
    if (!box.error.isEmpty() || s_figures.operations.size() < 2) {
        state.SkipWithError("no flooded operations");
        return;
    }
    const QString file
            = box.root + QStringLiteral("/Projects/SampleApp/SampleApp.xcodeproj/flood.log");
    for (auto _ : state) {
        s_reads.cat = readingAll(QStringLiteral("cat"), {file});
        s_reads.grep = readingAll(
                QStringLiteral("grep"),
                {QStringLiteral("-E"), QStringLiteral("(^|[^A-Za-z])error[^A-Za-z:]*:"), file});
        const QUuid logs[2] = {s_figures.operations.constLast(), s_figures.operations.constFirst()};
        for (int which = 0; which < 2; ++which) {
            QuillstemCommandRequest whole
                    = QuillstemCommandRequest::forCommand(QuillstemCommandName::readLog);
            whole.logOperationID = logs[which];
            // Checked whole once, then timed as `cat` is: read to the end and dropped.
            const Exchange checked = exchange(box.socketPath, whole);
            if (!checked.response || !checked.response->ok || !checked.response->log
                || checked.response->log->text.size() < logSize) {
                state.SkipWithError("the whole log was not read");
                return;
            }
            std::this_thread::sleep_for(100ms);
            qint64 bytes = 0;
            const Exchange answer = drained(box.socketPath, whole, &bytes);
            if (bytes < logSize) {
                state.SkipWithError("the whole log was not read to its end");
                return;
            }
            std::this_thread::sleep_for(100ms);
            s_reads.whole[which] = milliseconds(answer.answered - answer.sent);
            s_reads.firstByte[which] = milliseconds(answer.firstByte - answer.sent);
            s_reads.stall[which] = box.pinger->worstBetween(answer.sent, answer.answered);
            QuillstemCommandRequest failures
                    = QuillstemCommandRequest::forCommand(QuillstemCommandName::readLog);
            failures.logOperationID = logs[which];
            failures.logErrorsOnly = true;
            const Exchange first = exchange(box.socketPath, failures);
            const Exchange again = exchange(box.socketPath, failures);
            if (!first.response || !first.response->ok || !again.response || !again.response->ok) {
                state.SkipWithError("the failure lines were not read");
                return;
            }
            s_reads.errorsFirst[which] = milliseconds(first.answered - first.sent);
            s_reads.errorsAgain[which] = milliseconds(again.answered - again.sent);
            QuillstemCommandRequest stage
                    = QuillstemCommandRequest::forCommand(QuillstemCommandName::readLog);
            stage.logOperationID = logs[which];
            stage.logStage = QStringLiteral("build");
            qint64 firstBytes = 0;
            qint64 againBytes = 0;
            const Exchange stageFirst = drained(box.socketPath, stage, &firstBytes);
            const Exchange stageAgain = drained(box.socketPath, stage, &againBytes);
            if (firstBytes < logSize / 2 || againBytes != firstBytes) {
                state.SkipWithError("the build stage was not read");
                return;
            }
            s_reads.stageFirst[which] = milliseconds(stageFirst.answered - stageFirst.sent);
            s_reads.stageAgain[which] = milliseconds(stageAgain.answered - stageAgain.sent);
        }
        state.SetIterationTime(s_reads.whole[1] / 1e3);
    }
}
BENCHMARK(BM_WholeReadsBesideCat)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void printBeside(const char *figure, double value, const char *reference, double referenceValue)
{
    std::printf("%-60s %8.1f ms  %-10s %8.1f ms  ratio %5.2f\n",
                figure,
                value,
                reference,
                referenceValue,
                referenceValue > 0 ? value / referenceValue : 0.0);
}

void printFigure(const char *figure, double value, const char *unit, double goal)
{
    std::printf("%-72s %8.1f %-3s (goal <= %.0f) %s\n",
                figure,
                value,
                unit,
                goal,
                value <= goal ? "met" : "MISSED");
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
    if (!s_figures.operations.isEmpty()) {
        std::printf("\n");
        std::printf("%-72s %8.1f %-3s\n",
                    "bare print of the same build, mean",
                    s_figures.bareSeconds * 1e3,
                    "ms");
        std::printf("%-72s %8.1f %-3s\n",
                    "slowest flooded build over the socket, panel shown",
                    s_figures.floodSeconds * 1e3,
                    "ms");
        printFigure("that build beyond the bare print",
                    (s_figures.floodSeconds - s_figures.bareSeconds) * 1e3,
                    "ms",
                    1000);
        printFigure("worst main-thread stall while a build floods 19 MB of log",
                    s_figures.worstWhileFlooding,
                    "ms",
                    50);
        printFigure(
                "worst stall around the end of that build", s_figures.worstAroundTheEnd, "ms", 50);
        printFigure(qPrintable(QStringLiteral("worst stall of a query on a 19 MB log (%1)")
                                       .arg(s_figures.worstQueryName)),
                    s_figures.worstQuery,
                    "ms",
                    50);
        if (s_reads.cat > 0) {
            const char *which[2] = {"live", "retained"};
            for (int log = 0; log < 2; ++log) {
                const QByteArray name = QByteArray("whole readLog of 19 MB, ") + which[log];
                printBeside(name.constData(), s_reads.whole[log], "cat", s_reads.cat);
                printFigure("  its first byte", s_reads.firstByte[log], "ms", 5);
                printFigure("  worst ping beside it", s_reads.stall[log], "ms", 16);
                printBeside("  logErrorsOnly, first ask",
                            s_reads.errorsFirst[log],
                            "grep -E",
                            s_reads.grep);
                printBeside("  logErrorsOnly, asked again",
                            s_reads.errorsAgain[log],
                            "grep -E",
                            s_reads.grep);
                printBeside("  logStage build, first ask",
                            s_reads.stageFirst[log],
                            "grep -E",
                            s_reads.grep);
                printBeside("  logStage build, asked again",
                            s_reads.stageAgain[log],
                            "grep -E",
                            s_reads.grep);
            }
        }
        printFigure("resident memory after six 19 MB runs, idle",
                    s_figures.residentAfterFloods,
                    "MiB",
                    80);
        printFigure("resident memory after reading a whole 19 MB log, idle",
                    s_figures.residentAfterWholeRead,
                    "MiB",
                    80);
        printFigure("\"readLog\" of a whole 19 MB log, time to the first byte",
                    s_figures.wholeReadFirstByte,
                    "ms",
                    150);
    }
    return 0;
}
