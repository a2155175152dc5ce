#include "FatalSignals.h"

#include <QTest>

#include <csignal>
#include <cstddef>
#include <cstring>

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

// The sanitizers' symbolizer, which names files and lines, where the build has it. (Their stack
// printer writes to their report file, which would fail the run as a finding.)
extern "C" void __sanitizer_symbolize_pc(void *pc, const char *format, char *out, std::size_t size)
        __attribute__((weak));

// Everything the handler calls is async-signal-safe: raw system calls, no allocation, no stdio;
// but for the stack printers, which run only once the test is ending anyway.
namespace {

constexpr int handledSignals[]
        = {SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGHUP, SIGQUIT};

const char *volatile s_className = "";
struct sigaction s_previous[NSIG] = {};

// Qt Test's watchdog ends a hung test function from a thread of its own, by an abort there: the
// stack that tells where the test hung is the main thread's, which it asks for with this signal.
constexpr int mainStackSignal = SIGUSR2;
pthread_t s_mainThread;
volatile sig_atomic_t s_mainStackSaid = 0;

// Processes below the test, in the order found: children before grandchildren.
constexpr int familyLimit = 4096;
pid_t s_family[familyLimit];
int s_familySize = 0;

std::size_t length(const char *text)
{
    std::size_t size = 0;
    while (text && text[size] != '\0')
        ++size;
    return size;
}

void say(const char *text)
{
    if (text)
        (void)!::write(STDERR_FILENO, text, length(text));
}

void sayNumber(long number)
{
    char digits[24];
    int at = sizeof digits;
    digits[--at] = '\0';
    do {
        digits[--at] = char('0' + number % 10);
        number /= 10;
    } while (number > 0 && at > 0);
    say(digits + at);
}

bool isNumber(const char *text, long &number)
{
    number = 0;
    if (!text || *text == '\0')
        return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9')
            return false;
        number = number * 10 + (*text - '0');
    }
    return true;
}

// The parent in /proc/<pid>/stat: the field after the state, after the command name's last ')'.
pid_t parentOf(long pid)
{
    char path[40] = "/proc/";
    int at = 6;
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + pid % 10);
        pid /= 10;
    } while (pid > 0);
    while (count > 0)
        path[at++] = digits[--count];
    for (const char *rest = "/stat"; *rest != '\0'; ++rest)
        path[at++] = *rest;
    path[at] = '\0';
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    char text[512];
    const ssize_t read = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (read <= 0)
        return 0;
    int close = -1;
    for (int index = 0; index < read; ++index) {
        if (text[index] == ')')
            close = index;
    }
    // ") S 1234 ..."
    int field = close + 4;
    if (close < 0 || field >= read)
        return 0;
    pid_t parent = 0;
    for (; field < read && text[field] >= '0' && text[field] <= '9'; ++field)
        parent = parent * 10 + (text[field] - '0');
    return parent;
}

bool inFamily(pid_t pid)
{
    for (int index = 0; index < s_familySize; ++index) {
        if (s_family[index] == pid)
            return true;
    }
    return false;
}

// One pass over /proc: every process whose parent is the test or one of the family found so far
// is stopped and added. False when the pass found nobody new.
bool gatherFamily(pid_t self)
{
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return false;
    bool found = false;
    alignas(8) char buffer[8192];
    for (;;) {
        const long read = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
        if (read <= 0)
            break;
        for (long offset = 0; offset < read;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + offset);
            offset += entry->d_reclen;
            long pid = 0;
            if (!isNumber(entry->d_name, pid) || pid == self || inFamily(pid_t(pid)))
                continue;
            const pid_t parent = parentOf(pid);
            if ((parent == self || inFamily(parent)) && s_familySize < familyLimit) {
                // Stopped, it starts nobody while the rest of the family is looked for.
                ::kill(pid_t(pid), SIGSTOP);
                s_family[s_familySize++] = pid_t(pid);
                found = true;
            }
        }
    }
    ::close(proc);
    return found;
}

void endFamily()
{
    const pid_t self = ::getpid();
    for (int pass = 0; pass < 16 && gatherFamily(self); ++pass) { }
    for (int index = 0; index < s_familySize; ++index)
        ::kill(s_family[index], SIGKILL);
}

void sayOwnStack(int, siginfo_t *, void *)
{
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    if (__sanitizer_symbolize_pc) {
        for (int index = 0; index < count; ++index) {
            char line[1024];
            // A return address: the byte before it lies in the call.
            __sanitizer_symbolize_pc(
                    static_cast<char *>(frames[index]) - 1, "    %p %F %L", line, sizeof line);
            say(line);
            say("\n");
        }
    } else {
        ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    }
    s_mainStackSaid = 1;
}

// Waits for it at most ten seconds: a main thread that cannot print still lets the test end.
void sayMainThreadsStack()
{
    say("The main thread was at:\n");
    if (::pthread_kill(s_mainThread, mainStackSignal) != 0)
        return;
    const timespec pause = {0, 50'000'000};
    for (int waited = 0; waited < 200 && !s_mainStackSaid; ++waited)
        ::nanosleep(&pause, nullptr);
}

void handle(int signal, siginfo_t *, void *)
{
    if (signal == SIGABRT && !::pthread_equal(::pthread_self(), s_mainThread))
        sayMainThreadsStack();
    say("Received signal ");
    sayNumber(signal);
    say(" (SIG");
    // A pointer into a table of the C library: nothing is made.
    say(::sigabbrev_np(signal));
    say(") in ");
    say(s_className);
    say("::");
    const char *function = QTest::currentTestFunction();
    say(function ? function : "(between test functions)");
    if (function) {
        say("(");
        say(QTest::currentDataTag());
        say(")");
    }
    say("\n");
    endFamily();

    const struct sigaction &previous = s_previous[signal];
    const bool previousHandles = (previous.sa_flags & SA_SIGINFO) != 0
            || (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN);
    if (previousHandles && signal != SIGPIPE && signal != SIGTERM && signal != SIGINT
        && signal != SIGHUP) {
        // A sanitizer's handler: the fault happens again on return, and it reports it.
        ::sigaction(signal, &previous, nullptr);
        return;
    }
    struct sigaction fatal = {};
    fatal.sa_handler = SIG_DFL;
    ::sigemptyset(&fatal.sa_mask);
    ::sigaction(signal, &fatal, nullptr);
    // Blocked while this handler runs: delivered, and fatal, as it returns.
    ::raise(signal);
}

} // namespace

namespace QuillstemTest::FatalSignals {

void install()
{
    struct sigaction action = {};
    action.sa_sigaction = handle;
    action.sa_flags = SA_SIGINFO;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, &s_previous[signal]);

    s_mainThread = ::pthread_self();
    // Loaded now: the first backtrace() may load a library, which a handler must not.
    void *frame = nullptr;
    (void)::backtrace(&frame, 1);
    struct sigaction stack = {};
    stack.sa_sigaction = sayOwnStack;
    stack.sa_flags = SA_SIGINFO;
    ::sigemptyset(&stack.sa_mask);
    ::sigaction(mainStackSignal, &stack, nullptr);

    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Gone already, before the tie was made.
    if (::getppid() != parent)
        ::raise(SIGTERM);
}

void setCurrentClass(const char *className)
{
    s_className = className;
}

} // namespace QuillstemTest::FatalSignals
