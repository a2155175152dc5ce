#include "OrphanReaper.h"

#include "ProcessTable.h"
#include "SoftAssert.h"

#include <QCoreApplication>
#include <QHash>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <csignal>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace OrphanReaper {

namespace {

int s_channel[2] = {-1, -1};
struct sigaction s_previous = {};

// Groups held, with how often each is.
QHash<qint64, int> &heldGroups()
{
    static QHash<qint64, int> groups;
    return groups;
}

void noteChildEnded(int signal, siginfo_t *info, void *context)
{
    const int interrupted = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(s_channel[1], &byte, 1);
    // Whoever handled SIGCHLD before keeps hearing of it (Qt's own process reaping does where
    // the kernel has no process descriptors).
    if ((s_previous.sa_flags & SA_SIGINFO) != 0 && s_previous.sa_sigaction)
        s_previous.sa_sigaction(signal, info, context);
    else if ((s_previous.sa_flags & SA_SIGINFO) == 0 && s_previous.sa_handler != SIG_DFL
             && s_previous.sa_handler != SIG_IGN)
        s_previous.sa_handler(signal);
    errno = interrupted;
}

} // namespace

void adoptOrphans()
{
    static bool adopting = false;
    QCoreApplication *application = QCoreApplication::instance();
    if (adopting || !QS_CHECK(application && QThread::currentThread() == application->thread()))
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_channel) != 0)
        return;
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        ::close(s_channel[0]);
        ::close(s_channel[1]);
        return;
    }
    adopting = true;
    auto *notifier = new QSocketNotifier(s_channel[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[256];
        while (::read(s_channel[0], bytes, sizeof bytes) > 0) { }
        reap();
    });
    struct sigaction action = {};
    action.sa_sigaction = noteChildEnded;
    sigemptyset(&action.sa_mask);
    // Never SA_NOCLDWAIT: QProcess reaps its own children and must find them.
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
    ::sigaction(SIGCHLD, &action, &s_previous);
}

void hold(qint64 group)
{
    if (group > 0)
        ++heldGroups()[group];
}

void release(qint64 group)
{
    const auto held = heldGroups().find(group);
    if (held == heldGroups().end())
        return;
    if (--held.value() <= 0)
        heldGroups().erase(held);
    reap();
}

void reap()
{
    const qint64 own = ::getpid();
    const qint64 ownSession = ::getsid(0);
    const QList<ProcessTable::Child> children = ProcessTable::children(own);
    for (const ProcessTable::Child &child : children) {
        const ProcessTable::Status &status = child.status;
        // A session leader may be a child QProcess started, and one in Quillstem's own session
        // one started without ChildLifetime: QProcess reaps those.
        if (!status.hasExited || child.processIdentifier == status.session
            || status.session == ownSession)
            continue;
        if (heldGroups().contains(status.group) && ProcessTable::groupMemberCount(status.group) > 0)
            continue;
        (void)::waitpid(pid_t(child.processIdentifier), nullptr, WNOHANG);
    }
}

} // namespace OrphanReaper
