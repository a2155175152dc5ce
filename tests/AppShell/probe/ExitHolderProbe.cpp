// Two small programs of the quit row in one, without Qt and without an interpreter, so that
// neither costs more to start than the row can wait for on a busy machine:
//
//   exit-holder member FILE   blocks every signal it can, writes its pid to FILE (whole, by a
//                             rename) and sleeps for ten minutes: a build's helper that a SIGKILL
//                             alone ends.
//   exit-holder trace PID     follows PID and, once PID has been killed, holds it at the
//                             threshold of its end (ptrace's exit event): it neither runs on nor
//                             becomes a zombie until this program's input ends, or this program
//                             does. Prints "attached" once it follows PID, "holding" once PID is
//                             held, or why it could not.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int member(const char *file)
{
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, nullptr);
    const std::string written = std::string(file) + ".new";
    std::FILE *out = std::fopen(written.c_str(), "w");
    if (!out || std::fprintf(out, "%d\n", int(::getpid())) < 0 || std::fclose(out) != 0
        || std::rename(written.c_str(), file) != 0) {
        std::perror(file);
        return 1;
    }
    ::sleep(600);
    return 0;
}

int trace(pid_t pid)
{
    if (::ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void *>(PTRACE_O_TRACEEXIT)) != 0) {
        std::printf("the kernel refused to trace %d: %s\n", int(pid), std::strerror(errno));
        return 1;
    }
    std::printf("attached\n");
    std::fflush(stdout);
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, __WALL) != pid || !WIFSTOPPED(status)) {
            std::printf("%d ended without being held\n", int(pid));
            return 1;
        }
        const int event = status >> 16;
        if (event == PTRACE_EVENT_EXIT)
            break;
        // Any other stop goes on with the signal it stopped for, as it would untraced.
        ::ptrace(PTRACE_CONT,
                 pid,
                 nullptr,
                 reinterpret_cast<void *>(long(event == 0 ? WSTOPSIG(status) : 0)));
    }
    std::printf("holding\n");
    std::fflush(stdout);
    char buffer[256];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "member") == 0)
        return member(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "trace") == 0)
        return trace(pid_t(std::atoi(argv[2])));
    std::fprintf(stderr, "usage: exit-holder member FILE | trace PID\n");
    return 64;
}
