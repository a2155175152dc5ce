// What an answer with no end costs the command-line tool before it gives up on it: a bare server
// accepts the tool's request and then sends bytes without a line feed until the tool closes.
// The tool refuses an answer beyond the longest Quillstem gives (a whole log of the store's cap
// written in JSON); the figure is the tool's peak resident memory meanwhile (goal: about that
// bound, never twice it), and how long the refusal took.
//
// Run it from a release build:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DQUILLSTEM_BUILD_BENCHMARKS=ON -DQUILLSTEM_BUILD_TESTS=OFF
//   cmake --build build/release --target quillstem-cli bench_CliAnswerBound
//   build/release/bench/bench_CliAnswerBound
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Accepts one connection, reads its request, then floods it until the peer goes away.
void flood(int listener, long long &written)
{
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0)
        return;
    char request[4096];
    (void)!::read(connection, request, sizeof request);
    const QByteArray chunk(1 << 20, 'x');
    for (;;) {
        const ssize_t sent
                = ::send(connection, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        written += sent;
    }
    ::close(connection);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("endless.sock")));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 4) != 0) {
        std::fprintf(stderr, "could not listen at %s\n", path.constData());
        return 1;
    }
    ::setenv("QUILLSTEM_SOCKET_PATH", path.constData(), 1);

    long long written = 0;
    std::thread server(flood, listener, std::ref(written));
    std::vector<std::string> arguments{QUILLSTEM_TOOL_PATH, "--no-launch", "logs"};
    std::vector<char *> argv2;
    for (std::string &argument : arguments)
        argv2.push_back(argument.data());
    argv2.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv2[0], &actions, nullptr, argv2.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "could not start the tool: %s\n", std::strerror(spawned));
        ::shutdown(listener, SHUT_RDWR);
        server.join();
        return 1;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    server.join();
    ::close(listener);

    std::printf("exit status %d after %.2f s (%lld MB sent)\n",
                WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                seconds,
                written / 1'000'000);
    std::printf("peak resident memory of the tool: %ld MB\n", usage.ru_maxrss / 1024);
    benchmark::Shutdown();
    return WIFEXITED(status) && WEXITSTATUS(status) == 76 ? 0 : 1;
}
