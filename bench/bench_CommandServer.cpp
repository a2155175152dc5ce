// What the command server costs per request, against the least any Unix-socket server can do.
// Both serve the same client, on the main thread, one connection per request as the command-line
// tool makes them: connect, send a ping-sized line, wait for the answer line, read to the end.
// The bare echo server accepts, reads the line, writes it back and closes, on one thread of its
// own. The command server does what it does for real: peer check, read, decode, the queued hop
// to the main thread, a trivial handler, encoding and writing from its thread pool.
//
// Run it from a release build:
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLSTEM_BUILD_BENCHMARKS=ON
//   -DQUILLSTEM_BUILD_TESTS=OFF && cmake --build build/bench --target bench_CommandServer &&
//   build/bench/bench/bench_CommandServer
// The last two lines print the ratio of the round-trip rates, taken from alternating stretches;
// the goal is at most 2. A third server, with the command server's thread hand-offs but none of
// its work, shows what those hand-offs cost by themselves. On a shared machine the figures swing
// with the load; pinning the run to a few processors (taskset -c 4-7) steadies them.

#include "Commands/QuillstemCommandServer.h"
#include "Commands/QuillstemSocket.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray pingLine()
{
    const auto request = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    return Json::toCompactJson(request.toJson()) + '\n';
}

// Accepts, reads one line, writes it back, closes: nothing else.
class EchoServer
{
public:
    explicit EchoServer(const QString &path)
    {
        const auto address = QuillstemSocket::makeSocketAddress(path);
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address->address), address->length);
        ::listen(m_listener, 8);
        m_thread = std::thread([this] { serve(); });
    }
    ~EchoServer()
    {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }

private:
    void serve()
    {
        while (!m_stopping) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            const auto line = QuillstemSocket::readMessage(connection, 1048576, true);
            if (line)
                (void)QuillstemSocket::sendAll(*line + '\n', connection);
            ::close(connection);
        }
    }

    int m_listener = -1;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

// The same hand-offs as the command server, with none of its work: the reading thread passes the
// line to the main thread, which passes it to a thread pool that writes it back. It shows how
// much of the command server's cost is the thread hand-offs themselves.
class HoppingEchoServer : public QObject
{
public:
    explicit HoppingEchoServer(const QString &path)
    {
        const auto address = QuillstemSocket::makeSocketAddress(path);
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address->address), address->length);
        ::listen(m_listener, 8);
        m_thread = std::thread([this] { serve(); });
    }
    ~HoppingEchoServer() override
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
        m_pool.waitForDone();
    }

private:
    void serve()
    {
        for (;;) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            auto line = QuillstemSocket::readMessage(connection, 1048576, true);
            QMetaObject::invokeMethod(
                    this,
                    [this, connection, line = line.value_or(QByteArray())] {
                        m_pool.start([connection, line] {
                            (void)QuillstemSocket::sendAll(line + '\n', connection);
                            ::close(connection);
                        });
                    },
                    Qt::QueuedConnection);
        }
    }

    int m_listener = -1;
    std::thread m_thread;
    QThreadPool m_pool;
};

// One request on one connection. The main thread's event loop runs meanwhile, as it does in the
// application, so that a handler queued to it can answer.
qsizetype roundTrip(const QString &path, const QByteArray &line)
{
    const auto address = QuillstemSocket::makeSocketAddress(path);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(
                descriptor, reinterpret_cast<const sockaddr *>(&address->address), address->length)
        != 0) {
        ::close(descriptor);
        return -1;
    }
    (void)QuillstemSocket::sendAll(line, descriptor);

    QSocketNotifier readable(descriptor, QSocketNotifier::Read);
    bool ready = false;
    QObject::connect(&readable, &QSocketNotifier::activated, [&ready, &readable] {
        ready = true;
        readable.setEnabled(false);
    });
    while (!ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    const auto answer = QuillstemSocket::readMessage(descriptor, 1048576, false);
    ::close(descriptor);
    return answer ? answer->size() : -1;
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString echoPath()
{
    return folder().filePath(QStringLiteral("echo.sock"));
}

QString hoppingEchoPath()
{
    return folder().filePath(QStringLiteral("hopping-echo.sock"));
}

QString serverPath()
{
    return folder().filePath(QStringLiteral("quillstem.sock"));
}

void BM_BareEchoServer(benchmark::State &state)
{
    const QByteArray line = pingLine();
    for (auto _ : state) {
        if (roundTrip(echoPath(), line) <= 0)
            state.SkipWithError("the echo server did not answer");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HoppingEchoServer(benchmark::State &state)
{
    const QByteArray line = pingLine();
    for (auto _ : state) {
        if (roundTrip(hoppingEchoPath(), line) <= 0)
            state.SkipWithError("the hopping echo server did not answer");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CommandServer(benchmark::State &state)
{
    const QByteArray line = pingLine();
    for (auto _ : state) {
        if (roundTrip(serverPath(), line) <= 0)
            state.SkipWithError("the command server did not answer");
    }
    state.SetItemsProcessed(state.iterations());
}

// The two pieces of work the command server adds to every request besides its hand-offs.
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
BENCHMARK(BM_BareEchoServer)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HoppingEchoServer)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CommandServer)->UseRealTime()->MinTime(2.0);

// Round trips per second over a short stretch.
double rate(const QString &path, std::chrono::milliseconds stretch)
{
    const QByteArray line = pingLine();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + stretch;
    qint64 count = 0;
    while (std::chrono::steady_clock::now() < end) {
        roundTrip(path, line);
        ++count;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<double>(count) / elapsed.count();
}

// The two benchmarks above run one after the other, and on a shared machine the load can change
// in between. The ratio is therefore taken from short alternating stretches, as the median of
// the rounds' ratios.
void printInterleavedRatio()
{
    constexpr int rounds = 15;
    std::vector<double> ratios;
    std::vector<double> hopRatios;
    std::vector<double> echoRates;
    std::vector<double> hoppingRates;
    std::vector<double> serverRates;
    for (int round = 0; round < rounds; ++round) {
        const double echo = rate(echoPath(), std::chrono::milliseconds(300));
        const double hopping = rate(hoppingEchoPath(), std::chrono::milliseconds(300));
        const double server = rate(serverPath(), std::chrono::milliseconds(300));
        echoRates.push_back(echo);
        hoppingRates.push_back(hopping);
        serverRates.push_back(server);
        ratios.push_back(echo / server);
        hopRatios.push_back(hopping / server);
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("interleaved over %d rounds: bare echo %.0f round trips/s, command server %.0f "
                "round trips/s "
                "(medians); median ratio %.2f, best %.2f (goal: at most 2)\n",
                rounds,
                median(echoRates),
                median(serverRates),
                median(ratios),
                *std::min_element(ratios.begin(), ratios.end()));
    std::printf("the same hand-offs without the work: %.0f round trips/s (median); median ratio to "
                "the command "
                "server %.2f\n",
                median(hoppingRates),
                median(hopRatios));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    EchoServer echo(echoPath());
    HoppingEchoServer hoppingEcho(hoppingEchoPath());
    QuillstemCommandServer server(
            serverPath(),
            [](QuillstemCommandRequest request) -> QCoro::Task<QuillstemCommandResponse> {
                co_return QuillstemCommandResponse::success(request);
            });
    if (const auto started = server.start(); !started) {
        std::fprintf(stderr, "%s\n", qPrintable(started.error().description()));
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printInterleavedRatio();
    return 0;
}
