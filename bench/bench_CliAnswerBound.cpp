// What a large answer costs the command-line tool, in peak resident memory.
//
// First an answer with no end: a bare server accepts the tool's request and then sends bytes
// without a line feed until the tool closes. The tool refuses an answer beyond the longest
// Quillstem gives (a whole log of the store's cap written in JSON); the figure is the tool's
// peak meanwhile (goal: about that bound, never twice it), and how long the refusal took.
//
// Then a valid answer of 110 MB (a log read whose text is 110 MB of build output), printed for
// a person and with --json, to /dev/null. Goals: with --json the line passes through as it
// arrives, so the peak stays a few MB whatever the answer's size; for a person the line is held
// once and its log decoded a piece at a time as it is printed, so the peak stays about the
// answer's size.
//
// Run it from a release build:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DQUILLSTEM_BUILD_BENCHMARKS=ON -DQUILLSTEM_BUILD_TESTS=OFF
//   cmake --build build/release --target quillstem-cli bench_CliAnswerBound
//   build/release/bench/bench_CliAnswerBound [TOOL]
// TOOL, when given, is measured instead of the tool of the build (an older one, to compare).
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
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

// Accepts one connection, reads its request, and sends the answer `make` makes whole. It is
// made only once the tool runs, and freed before the next: what this process holds when it
// starts the tool would count towards the tool's peak.
void answerWith(int listener, const std::function<QByteArray()> &make, long long &written)
{
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0)
        return;
    char request[4096];
    (void)!::read(connection, request, sizeof request);
    const QByteArray answer = make();
    for (qsizetype at = 0; at < answer.size();) {
        const ssize_t sent = ::send(
                connection, answer.constData() + at, size_t(answer.size() - at), MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        at += sent;
        written += sent;
    }
    ::close(connection);
}

// A log read's answer whose text is about `size` bytes of build output, as Quillstem writes it.
QByteArray logAnswer(qsizetype size)
{
    QByteArray text;
    text.reserve(size + 128);
    for (int line = 0; text.size() < size; ++line)
        text += "CompileSwift normal arm64 /Users/me/SampleApp/Sources/View"
                + QByteArray::number(line) + ".swift (in target 'SampleApp')\\n";
    return R"({"invocationID":"B3D5C1A0-0000-4000-8000-000000000001","log":{"generation":"B3D5C1A0-0000-4000-8000-000000000003","isComplete":true,"nextOffset":)"
            + QByteArray::number(text.size()) + R"(,"offset":0,"text":")" + text
            + R"("},"ok":true,"protocolVersion":4,"requestID":"B3D5C1A0-0000-4000-8000-000000000002"})"
            + "\n";
}

struct Measured
{
    int status = -1;
    double seconds = 0;
    long peakMegabytes = 0;
    long long sentMegabytes = 0;
};

// Runs the tool once with `arguments`, its output to /dev/null, while `serve` answers on the
// listener; the tool's exit status, time and peak resident memory.
Measured measure(const std::string &tool,
                 int listener,
                 const std::vector<std::string> &arguments,
                 const std::function<void(int, long long &)> &serve)
{
    long long written = 0;
    std::thread server(serve, listener, std::ref(written));
    std::vector<std::string> words{tool, "--no-launch"};
    words.insert(words.end(), arguments.cbegin(), arguments.cend());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The tool starts from this process's memory (vfork), and Linux counts this process's peak
    // so far as the tool's starting peak: it is reset first.
    if (QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Measured measured;
    if (spawned != 0) {
        std::fprintf(stderr, "could not start the tool: %s\n", std::strerror(spawned));
        ::shutdown(listener, SHUT_RDWR);
        server.join();
        return measured;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    measured.seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    server.join();
    measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    measured.peakMegabytes = usage.ru_maxrss / 1024;
    measured.sentMegabytes = written / 1'000'000;
    return measured;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("answers.sock")));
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
    const std::string tool = argc > 1 ? argv[1] : QUILLSTEM_TOOL_PATH;

    const Measured endless = measure(tool, listener, {"logs"}, flood);
    std::printf("an answer with no end: exit status %d after %.2f s (%lld MB sent)\n",
                endless.status,
                endless.seconds,
                endless.sentMegabytes);
    std::printf("  peak resident memory of the tool: %ld MB\n", endless.peakMegabytes);

    constexpr qsizetype answerSize = 110'000'000;
    const auto valid = [](int socket, long long &written) {
        answerWith(
                socket, [] { return logAnswer(answerSize); }, written);
    };
    bool allRead = true;
    for (const bool json : {false, true}) {
        const Measured read = measure(tool,
                                      listener,
                                      json ? std::vector<std::string>{"--json", "logs"}
                                           : std::vector<std::string>{"logs"},
                                      valid);
        std::printf("a valid answer of %lld MB%s: exit status %d after %.2f s\n",
                    read.sentMegabytes,
                    json ? ", --json" : ", for a person",
                    read.status,
                    read.seconds);
        std::printf("  peak resident memory of the tool: %ld MB\n", read.peakMegabytes);
        allRead = allRead && read.status == 0;
    }
    ::close(listener);
    benchmark::Shutdown();
    return endless.status == 76 && allRead ? 0 : 1;
}
