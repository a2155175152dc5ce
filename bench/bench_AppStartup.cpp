// The running application as a client meets it: the time from starting the `quillstem` process
// to its socket answering the first ping, and the resident memory of the application once it
// sits idle. Each iteration starts a fresh process with its own home folder, offscreen.
//
//   cmake --preset dev && cmake --build --preset dev --target quillstem bench_AppStartup
//   build/dev/bench/bench_AppStartup
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/QuillstemSocket.h"
#include "Models/CompactJson.h"
#include "Models/JsonDecodingError.h"
#include "Models/JsonReading.h"
#include "SandboxedApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString applicationPath()
{
    // Resolves the application bundle relative to the folder of this benchmark executable, so the
    // benchmark finds the application of its own build wherever the build folder lies.
    return QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("../Quillstem.app/Contents/MacOS/quillstem"));
}

// One ping; true when the answer came back ok.
bool ping(const QString &socketPath)
{
    const auto address = QuillstemSocket::makeSocketAddress(socketPath);
    if (!address)
        return false;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    bool ok = false;
    // Connecting fails until the application has bound its socket, so early pings return false and
    // the caller simply tries again.
    if (::connect(
                descriptor, reinterpret_cast<const sockaddr *>(&address->address), address->length)
        == 0) {
        const QuillstemCommandRequest request
                = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
        if (QuillstemSocket::sendAll(Json::toCompactJson(request.toJson()) + '\n', descriptor)) {
            // The reply is capped at 1048576 bytes (1 MiB); anything that fails to arrive in full
            // leaves `ok` false.
            const auto reply = QuillstemSocket::readMessage(descriptor, 1048576, false);
            if (reply) {
                const auto object = Json::parseObject(reply->trimmed());
                // A parse failure is turned into an error result of the response type, so the
                // single check below covers both malformed JSON and a malformed response.
                const auto response = object
                        ? QuillstemCommandResponse::fromJson(*object)
                        : JsonResult<QuillstemCommandResponse>(std::unexpected(object.error()));
                ok = response && response->ok;
            }
        }
    }
    ::close(descriptor);
    return ok;
}

struct Launched
{
    QTemporaryDir home;
    QString socketPath;
    QProcess process;
};

void start(Launched &launched)
{
    // The socket lives inside the fresh home folder, so no earlier iteration's process can answer
    // it.
    launched.socketPath = launched.home.path() + QStringLiteral("/q.sock");
    SandboxedApplication::start(
            launched.process, applicationPath(), launched.home.path(), launched.socketPath);
}

void stop(Launched &launched)
{
    SandboxedApplication::stop(launched.process);
}

void BM_TimeToFirstPing(benchmark::State &state)
{
    for (auto _ : state) {
        Launched launched;
        QElapsedTimer timer;
        // The timer starts before the process is launched, so the figure includes process creation
        // as well as the application's own startup.
        timer.start();
        start(launched);
        bool answered = false;
        // Pings for at most 20000 ms with a 500 µs pause between attempts, which keeps the
        // measured time within about half a millisecond of the first answer.
        while (!answered && timer.elapsed() < 20000) {
            answered = ping(launched.socketPath);
            if (!answered)
                QThread::usleep(500);
        }
        // Read before stop(), so shutdown time stays out of the figure.
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        stop(launched);
        if (!answered) {
            state.SkipWithError("the socket never answered");
            return;
        }
        // With UseManualTime, this time is the one reported, not the loop's wall time.
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_TimeToFirstPing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IdleResidentMemory(benchmark::State &state)
{
    double megabytes = 0;
    for (auto _ : state) {
        Launched launched;
        start(launched);
        QElapsedTimer timer;
        timer.start();
        while (!ping(launched.socketPath) && timer.elapsed() < 20000)
            QThread::usleep(500);
        // Settled: started, served a request and then left alone for a while.
        QThread::sleep(2);
        // Read while the process still runs; once it is stopped its /proc entry is gone.
        const std::optional<double> resident
                = SandboxedApplication::residentMegabytes(launched.process.processId());
        stop(launched);
        if (!resident) {
            state.SkipWithError("no resident size");
            return;
        }
        // Only the last iteration's value survives into the counter.
        megabytes = *resident;
    }
    state.counters["RSS_MiB"] = megabytes;
}
BENCHMARK(BM_IdleResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Constructed before any benchmark runs, because applicationPath() needs
    // QCoreApplication::applicationDirPath().
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
