// What a `quillstem status` costs an agent that calls it, as a whole process (start, read the
// command line, one request over the socket, print, exit), against a minimal C client
// (status_client.c) sending the same request line: the difference is the tool's own start and
// work. Both run against one application started here with a home folder of its own.
//
// Run it from a release build:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DQUILLSTEM_BUILD_BENCHMARKS=ON -DQUILLSTEM_BUILD_TESTS=OFF
//   cmake --build build/release --target quillstem quillstem-cli bench_CliStatus
//   build/release/bench/bench_CliStatus
// It prints the median of 20 runs of each, and their ratio.

#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemSocket.h"
#include "Models/CompactJson.h"
#include "SandboxedApplication.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Wall time of one run of the program, its output discarded; a negative time when it failed.
double runOnce(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto started = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double milliseconds
            = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? milliseconds : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.size() % 2 ? values[values.size() / 2]
                             : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir home;
    const QString socketPath = home.filePath(QStringLiteral("q.sock"));
    QProcess quillstem;
    SandboxedApplication::start(
            quillstem, QStringLiteral(QUILLSTEM_APP_PATH), home.path(), socketPath);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!QuillstemSocket::isSocketAcceptingConnections(socketPath) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!QuillstemSocket::isSocketAcceptingConnections(socketPath)) {
        std::fprintf(stderr, "Quillstem did not answer\n");
        SandboxedApplication::stop(quillstem);
        return 1;
    }
    ::setenv("QUILLSTEM_SOCKET_PATH", socketPath.toLocal8Bit().constData(), 1);
    const QByteArray line = Json::toCompactJson(
            QuillstemCommandRequest::forCommand(QuillstemCommandName::status).toJson());
    const std::vector<std::string> tool{QUILLSTEM_TOOL_PATH, "--no-launch", "status"};
    const std::vector<std::string> client{
            QUILLSTEM_STATUS_CLIENT_PATH, socketPath.toStdString(), line.toStdString()};

    constexpr int runs = 20;
    std::vector<double> toolTimes;
    std::vector<double> clientTimes;
    // Alternating, so that a change in the machine's load meets both alike; one of each first,
    // unmeasured, to warm the file cache.
    runOnce(tool);
    runOnce(client);
    for (int run = 0; run < runs; ++run) {
        toolTimes.push_back(runOnce(tool));
        clientTimes.push_back(runOnce(client));
    }
    SandboxedApplication::stop(quillstem);
    if (std::ranges::any_of(toolTimes, [](double time) { return time < 0; })
        || std::ranges::any_of(clientTimes, [](double time) { return time < 0; })) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double toolMedian = median(toolTimes);
    const double clientMedian = median(clientTimes);
    std::printf("quillstem status (whole process), median of %d: %.2f ms\n", runs, toolMedian);
    std::printf("C client, same request, median of %d:          %.2f ms\n", runs, clientMedian);
    std::printf("ratio: %.1fx, the tool's own cost: %.2f ms\n",
                toolMedian / clientMedian,
                toolMedian - clientMedian);
    benchmark::Shutdown();
    return 0;
}
