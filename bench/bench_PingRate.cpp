// Ping round trips per second of the real application, against the least any Unix-socket server
// can do: a bare C echo server (echo_server.c) that accepts, reads the line, writes it back and
// closes. Both are driven by the same C client (ping_client.c), one connection per request as the
// command-line tool makes them: connect, send the ping line, read the answer to the end of the
// stream, close. The application runs as a child process in a sandbox (its own home, offscreen)
// and answers on its main thread, as it always does. The two servers take turns in stretches of
// a second, five each, so that a change in the machine's load meets both alike.
//
// Figures: round trips per second of each (median, with the slowest and fastest stretch), and
// the application's rate as a share of the echo server's (goal at least 0.5).
//
// Measure on a Release build (the machine is shared: run it when it is quiet, and more than
// once; pinning to a few processors, taskset -c 4-7, steadies the figures):
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DQUILLSTEM_BUILD_BENCHMARKS=ON -DQUILLSTEM_BUILD_TESTS=OFF
//   cmake --build build/release --target quillstem bench_PingRate
//   taskset -c 4-7 build/release/bench/bench_PingRate
#include "BenchFigures.h"
#include "CommandClient.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Models/CompactJson.h"
#include "SandboxedApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using BenchFigures::median;

using namespace std::chrono_literals;
using SandboxedApplication::besideBenchmarks;

constexpr int rounds = 5;
constexpr int stretchMilliseconds = 1000;

struct Rates
{
    std::vector<double> application;
    std::vector<double> echo;
    QString error;
} s_rates;

QString pingLine()
{
    const auto request = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    return QString::fromUtf8(Json::toCompactJson(request.toJson()));
}

// Round trips per second of one stretch against the socket; none when the client failed.
std::optional<double> stretch(const QString &socketPath)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(besideBenchmarks(QStringLiteral("bench/bench_ping_client")),
                 {socketPath, pingLine(), QString::number(stretchMilliseconds)});
    if (!client.waitForFinished(stretchMilliseconds + 30000) || client.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> figures = client.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2 || figures.at(1).toDouble() <= 0)
        return std::nullopt;
    return figures.at(0).toDouble() / figures.at(1).toDouble();
}

void BM_PingRate(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString home = folder.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    const QString applicationSocket = folder.filePath(QStringLiteral("q.sock"));
    const QString echoSocket = folder.filePath(QStringLiteral("echo.sock"));

    QProcess echo;
    echo.start(besideBenchmarks(QStringLiteral("bench/bench_echo_server")), {echoSocket});
    if (!echo.waitForReadyRead(10000) || echo.readLine().trimmed() != QByteArrayLiteral("ready")) {
        state.SkipWithError("the echo server did not start");
        return;
    }
    QProcess application;
    SandboxedApplication::start(
            application,
            besideBenchmarks(QStringLiteral("Quillstem.app/Contents/MacOS/quillstem")),
            home,
            applicationSocket);
    if (!CommandClient::answersWithin(applicationSocket, 60s)) {
        state.SkipWithError("the application never answered");
        echo.kill();
        return;
    }
    // Whatever the application does once at start is over before the first stretch.
    std::this_thread::sleep_for(1s);

    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            const std::optional<double> bare = stretch(echoSocket);
            const std::optional<double> real = stretch(applicationSocket);
            if (!bare || !real) {
                state.SkipWithError("a client failed");
                break;
            }
            s_rates.echo.push_back(*bare);
            s_rates.application.push_back(*real);
        }
        state.SetIterationTime(double(rounds) * 2 * stretchMilliseconds / 1e3);
    }
    SandboxedApplication::stop(application);
    echo.kill();
    echo.waitForFinished();
}
BENCHMARK(BM_PingRate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void printRates(const char *name, const std::vector<double> &values)
{
    std::printf("%-44s %9.0f /s  (stretches %.0f to %.0f)\n",
                name,
                median(values),
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()));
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
    if (s_rates.echo.empty() || s_rates.application.empty())
        return 1;
    std::printf("\n");
    printRates("ping round trips, the application", s_rates.application);
    printRates("reference: bare C echo server, same client", s_rates.echo);
    const double ratio = median(s_rates.application) / median(s_rates.echo);
    std::printf("%-44s %9.2f     (goal >= 0.5) %s\n",
                "the application's share of the echo rate",
                ratio,
                ratio >= 0.5 ? "met" : "MISSED");
    return 0;
}
