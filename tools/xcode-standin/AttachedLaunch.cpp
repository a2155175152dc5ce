#include "AttachedLaunch.h"

#include "Invocation.h"

#include <QFile>
#include <QProcessEnvironment>

#include <cerrno>
#include <csignal>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t s_child = 0;

extern "C" void passOnSignal(int signal)
{
    if (s_child > 0)
        ::kill(s_child, signal);
}

} // namespace

namespace AttachedLaunch {

int run(const Request &request)
{
    const QProcessEnvironment tool = QProcessEnvironment::systemEnvironment();
    std::vector<QByteArray> environment;
    const QStringList names = tool.keys();
    for (const QString &name : names) {
        if (name.startsWith(request.childEnvironmentPrefix)
            && name.size() > request.childEnvironmentPrefix.size())
            environment.push_back((name.mid(request.childEnvironmentPrefix.size())
                                   + QLatin1Char('=') + tool.value(name))
                                          .toUtf8());
        else if (request.passedThrough.contains(name))
            environment.push_back((name + QLatin1Char('=') + tool.value(name)).toUtf8());
    }
    for (const QString &entry : request.fixedEnvironment)
        environment.push_back(entry.toUtf8());
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    QByteArray program = QFile::encodeName(request.executablePath);
    std::vector<QByteArray> arguments{program};
    for (const QString &argument : request.arguments)
        arguments.push_back(argument.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    ::signal(SIGINT, passOnSignal);
    ::signal(SIGTERM, passOnSignal);
    // The app starts only once the announcement is out, so that it comes first in the output.
    int gate[2];
    if (::pipe(gate) != 0)
        return Output::error(QStringLiteral("xcrun"), QStringLiteral("cannot start the app"), 71);
    // Held back across the fork: a signal that comes before the child is known, or while the
    // child still carries the handler that forwards (to nobody, in the child), waits until each
    // side is ready for it instead of being lost.
    sigset_t forwarded;
    sigset_t before;
    sigemptyset(&forwarded);
    sigaddset(&forwarded, SIGINT);
    sigaddset(&forwarded, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &forwarded, &before);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        return Output::error(QStringLiteral("xcrun"), QStringLiteral("cannot start the app"), 71);
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        // A signal forwarded meanwhile now ends the child, as it would end the app.
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        ::close(gate[1]);
        char go = 0;
        while (::read(gate[0], &go, 1) < 0 && errno == EINTR) { }
        ::close(gate[0]);
        ::execve(program.constData(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(gate[0]);
    s_child = child;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (request.announcement)
        Output::standardOutput(request.announcement(child));
    if (request.started)
        request.started(child);
    ::close(gate[1]);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    s_child = 0;
    if (WIFSIGNALED(status)) {
        // The app's crash is the tool's end, not a second core file.
        ::prctl(PR_SET_DUMPABLE, 0);
        ::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

void terminateEarlier(qint64 pid, const QString &executablePath)
{
    if (pid <= 0)
        return;
    // The number may have gone to another process since: only the app's own is ended. The kernel's
    // file, which nobody can replace and which answers at once.
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!commandLine.open(QIODevice::ReadOnly))
        return;
    if (commandLine.readAll().split('\0').value(0) == QFile::encodeName(executablePath))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

} // namespace AttachedLaunch
