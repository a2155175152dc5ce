// What the command server costs per request, against the least any Unix-socket server can do: a
// bare C echo server (echo_server.c) that accepts, reads the line, writes it back and closes.
// Each runs in a process of its own; the clients are threads of this one and do what the
// command-line tool does, one connection per request: connect, send a ping line, read the answer
// to the end of the stream. The command server does everything it does for real (peer check,
// non-blocking reads, decoding, a handler on its main thread, encoding, non-blocking writes);
// only the handler is trivial.
//
// Run it from a release build:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DQUILLSTEM_BUILD_BENCHMARKS=ON -DQUILLSTEM_BUILD_TESTS=OFF
//   cmake --build build/release --target bench_CommandServer
//   build/release/bench/bench_CommandServer
// It prints the round-trip rate of one client (the ratio to the echo server's: goal at least
// 0.3, aim 0.5) and the requests per second with 1, 8 and 32 clients at once. The two servers
// take turns in short stretches, so that a change in the machine's load meets both alike; the
// figures are medians over the rounds. `--benchmark_filter=none` skips the micro benchmarks.

#include "BenchFigures.h"
#include "Commands/QuillstemCommandServer.h"
#include "Commands/QuillstemSocket.h"
#include "Models/CompactJson.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using BenchFigures::median;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

QByteArray pingLine()
{
    const auto request = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    return Json::toCompactJson(request.toJson()) + '\n';
}

// One request on one connection; false when any step failed.
bool roundTrip(const QuillstemSocket::SocketAddress &address, const QByteArray &line)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool answered = false;
    if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address.address), address.length)
                == 0
        && QuillstemSocket::sendAll(line, descriptor)) {
        const auto answer = QuillstemSocket::readMessage(descriptor, 1048576, false);
        answered = answer && answer->endsWith('\n');
    }
    ::close(descriptor);
    return answered;
}

struct Stretch
{
    double rate = 0; // answered requests per second
    qint64 failures = 0;
};

// Clients at once, each making requests one after the other for the whole stretch.
Stretch load(const QString &path, int clients, std::chrono::milliseconds length)
{
    const auto address = QuillstemSocket::makeSocketAddress(path);
    const QByteArray line = pingLine();
    std::atomic<qint64> answered = 0;
    std::atomic<qint64> failures = 0;
    const auto start = Clock::now();
    const auto end = start + length;
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
        threads.emplace_back([&] {
            qint64 mine = 0;
            qint64 failed = 0;
            while (Clock::now() < end)
                roundTrip(*address, line) ? ++mine : ++failed;
            answered += mine;
            failures += failed;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    return {double(answered) / elapsed.count(), failures.load()};
}

// A server in a child process that prints "ready" once it listens.
class ServerProcess
{
public:
    ServerProcess(const QString &program, const QStringList &arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        m_ready = m_process.waitForReadyRead(10000)
                && m_process.readLine().trimmed() == QByteArrayLiteral("ready");
    }
    ~ServerProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool isReady() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

struct Comparison
{
    double echo = 0;
    double server = 0;
    double worstRatio = 0;
    qint64 echoFailures = 0;
    qint64 serverFailures = 0;
};

Comparison compare(const QString &echoPath,
                   const QString &serverPath,
                   int clients,
                   int rounds,
                   std::chrono::milliseconds stretch)
{
    std::vector<double> echoRates;
    std::vector<double> serverRates;
    std::vector<double> ratios;
    qint64 echoFailures = 0;
    qint64 serverFailures = 0;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so that neither always follows the other.
        Stretch echo;
        Stretch server;
        if (round % 2 == 0) {
            echo = load(echoPath, clients, stretch);
            server = load(serverPath, clients, stretch);
        } else {
            server = load(serverPath, clients, stretch);
            echo = load(echoPath, clients, stretch);
        }
        echoRates.push_back(echo.rate);
        serverRates.push_back(server.rate);
        ratios.push_back(server.rate / echo.rate);
        echoFailures += echo.failures;
        serverFailures += server.failures;
    }
    return {median(echoRates),
            median(serverRates),
            *std::min_element(ratios.begin(), ratios.end()),
            echoFailures,
            serverFailures};
}

void printFailures(const Comparison &comparison)
{
    if (comparison.echoFailures + comparison.serverFailures > 0)
        std::printf("   failed requests: %lld to the echo server, %lld to the command server\n",
                    comparison.echoFailures,
                    comparison.serverFailures);
}

void BM_DecodeRequest(benchmark::State &state)
{
    const QByteArray line = pingLine().chopped(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(QuillstemCommandRequest::decode(line));
}

void BM_EncodeResponse(benchmark::State &state)
{
    const auto response = QuillstemCommandResponse::success(
            QuillstemCommandRequest::forCommand(QuillstemCommandName::ping));
    for (auto _ : state)
        benchmark::DoNotOptimize(response.encode());
}

BENCHMARK(BM_DecodeRequest);
BENCHMARK(BM_EncodeResponse);

// The command server's side: serves until killed.
int serve(const QString &path)
{
    QuillstemCommandServer server(path,
                                  [](QuillstemCommandRequest request,
                                     std::stop_token) -> QCoro::Task<QuillstemCommandResponse> {
                                      co_return QuillstemCommandResponse::success(request);
                                  });
    if (const auto started = server.start(); !started) {
        std::fprintf(stderr, "%s\n", qPrintable(started.error().description()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--serve"))
        return serve(arguments.at(2));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    QTemporaryDir folder;
    const QString echoPath = folder.filePath(QStringLiteral("echo.sock"));
    const QString serverPath = folder.filePath(QStringLiteral("quillstem.sock"));
    ServerProcess echo(QStringLiteral(QUILLSTEM_ECHO_SERVER_PATH), {echoPath});
    ServerProcess server(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--serve"), serverPath});
    if (!echo.isReady() || !server.isReady()) {
        std::fprintf(stderr, "a server did not start\n");
        return 1;
    }

    const Comparison single = compare(echoPath, serverPath, 1, 15, 300ms);
    std::printf("ping round trips, one connection each, one client: bare C echo %.0f/s, command "
                "server %.0f/s; ratio %.2f (worst round %.2f; goal at least 0.3, aim 0.5)\n",
                single.echo,
                single.server,
                single.server / single.echo,
                single.worstRatio);
    printFailures(single);
    for (const int clients : {1, 8, 32}) {
        const Comparison concurrent = compare(echoPath, serverPath, clients, 5, 500ms);
        std::printf("%2d clients at once: bare C echo %.0f requests/s, command server %.0f "
                    "requests/s; ratio %.2f\n",
                    clients,
                    concurrent.echo,
                    concurrent.server,
                    concurrent.server / concurrent.echo);
        printFailures(concurrent);
    }
    return 0;
}
