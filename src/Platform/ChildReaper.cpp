#include "ChildReaper.h"

#include "ChildGroup.h"
#include "ProcessTable.h"
#include "SoftAssert.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<ChildReaper *> s_reaper = nullptr;

// What SIGCHLD writes to, process-wide once made: the handler may run after the reaper has gone,
// and finds the channel still open (nobody reads it any more, and a full channel only drops the
// byte).
int s_childEnds[2] = {-1, -1};
struct sigaction s_previousChildHandler = {};

void noteChildEnded(int signal, siginfo_t *info, void *context)
{
    const int interrupted = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written
            = ::send(s_childEnds[1], &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    // Whoever handled SIGCHLD before keeps hearing of it (Qt's own process reaping does where
    // the kernel has no process descriptors).
    if ((s_previousChildHandler.sa_flags & SA_SIGINFO) != 0 && s_previousChildHandler.sa_sigaction)
        s_previousChildHandler.sa_sigaction(signal, info, context);
    else if ((s_previousChildHandler.sa_flags & SA_SIGINFO) == 0
             && s_previousChildHandler.sa_handler != SIG_DFL
             && s_previousChildHandler.sa_handler != SIG_IGN)
        s_previousChildHandler.sa_handler(signal);
    errno = interrupted;
}

bool isApplicationThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

ChildReaper::ChildReaper()
    : m_ownSession(::getsid(0))
{
    QS_SOFT_ASSERT(isApplicationThread());
    ChildReaper *expected = nullptr;
    QS_SOFT_ASSERT(s_reaper.compare_exchange_strong(expected, this));
    // A launcher may leave SIGCHLD blocked: then no orphan's end would ever be heard of, and every
    // one would stay a zombie until the quit. Signals sent to the process reach this thread once
    // it no longer blocks them, whatever the threads made before it block.
    sigset_t childEnds;
    sigemptyset(&childEnds);
    sigaddset(&childEnds, SIGCHLD);
    ::pthread_sigmask(SIG_UNBLOCK, &childEnds, nullptr);
    // A process that adopted orphans under an earlier reaper goes on reaping them under this one.
    if (s_childEnds[0] >= 0)
        listenForChildEnds();
}

ChildReaper::~ChildReaper()
{
    m_killedForQuit = true;
    // Released while this still answers: the list may hold their last owner.
    const QList<std::shared_ptr<ChildGroup>> ending = std::exchange(m_ending, {});
    for (ChildGroup *group : std::as_const(m_groups))
        group->forgetReaper();
    m_groups.clear();
    ChildReaper *expected = this;
    s_reaper.compare_exchange_strong(expected, nullptr);
}

ChildReaper *ChildReaper::instance()
{
    ChildReaper *const reaper = s_reaper.load();
    return reaper && QThread::currentThread() == reaper->thread() ? reaper : nullptr;
}

void ChildReaper::adoptOrphans()
{
    if (s_childEnds[0] >= 0)
        return;
    int channel[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, channel) != 0)
        return;
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return;
    }
    s_childEnds[0] = channel[0];
    s_childEnds[1] = channel[1];
    listenForChildEnds();
    struct sigaction action = {};
    action.sa_sigaction = noteChildEnded;
    sigemptyset(&action.sa_mask);
    // Never SA_NOCLDWAIT: QProcess reaps its own children and must find them.
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
    ::sigaction(SIGCHLD, &action, &s_previousChildHandler);
}

void ChildReaper::listenForChildEnds()
{
    m_childEnded = new QSocketNotifier(s_childEnds[0], QSocketNotifier::Read, this);
    connect(m_childEnded, &QSocketNotifier::activated, this, [this] {
        char bytes[256];
        while (::read(s_childEnds[0], bytes, sizeof bytes) > 0) { }
        reap();
    });
}

void ChildReaper::started(QProcess &process)
{
    const qint64 processIdentifier = process.processId();
    if (processIdentifier <= 0)
        return;
    m_started.append(Started{&process, processIdentifier});
    // The number was free when the kernel gave it to this child: what another group of that
    // number finds from now on is this child's.
    for (ChildGroup *group : std::as_const(m_groups)) {
        if (group->number() == processIdentifier)
            group->loseNumber();
    }
}

bool ChildReaper::waitsFor(qint64 processIdentifier) const
{
    // QProcess reaps its child on this thread just before it reports it no longer running, so
    // while it reports anything else no other process can carry that id.
    return std::ranges::any_of(m_started, [processIdentifier](const Started &started) {
        return started.processIdentifier == processIdentifier && started.process
                && started.process->state() != QProcess::NotRunning;
    });
}

void ChildReaper::follow(ChildGroup *group)
{
    m_groups.append(group);
}

void ChildReaper::forget(ChildGroup *group)
{
    m_groups.removeOne(group);
}

void ChildReaper::endGroup(const std::shared_ptr<ChildGroup> &group,
                           std::chrono::milliseconds grace)
{
    if (!group)
        return;
    // Once the quit has killed, nothing waits for a timer that would never fire.
    if (m_killedForQuit) {
        group->signal(SIGKILL);
        return;
    }
    // Nothing to follow once the termination reached nobody.
    if (m_ending.contains(group) || group->terminate() == 0)
        return;
    m_ending.append(group);
    auto kill = [reaper = QPointer<ChildReaper>(this), group] {
        // Gone from the list when a quit killed it meanwhile.
        if (reaper && reaper->m_ending.removeOne(group))
            group->signal(SIGKILL);
    };
    if (m_graceTimer)
        m_graceTimer(grace, std::move(kill));
    else
        QTimer::singleShot(grace, this, std::move(kill));
}

int ChildReaper::killGroupsForQuit()
{
    m_killedForQuit = true;
    int killed = 0;
    const QList<ChildGroup *> groups = m_groups;
    for (ChildGroup *group : groups)
        killed += group->signal(SIGKILL);
    // Released only once counted: the list may hold their last owner.
    const QList<std::shared_ptr<ChildGroup>> ending = std::exchange(m_ending, {});
    return killed;
}

void ChildReaper::resumeAfterQuit()
{
    m_killedForQuit = false;
}

void ChildReaper::reap()
{
    ++m_reaps;
    m_started.removeIf([](const Started &started) {
        return !started.process || started.process->state() == QProcess::NotRunning;
    });
    const QList<qint64> children = ProcessTable::ownChildren();
    for (const qint64 child : children) {
        if (waitsFor(child))
            continue;
        siginfo_t info = {};
        if (::waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0
            || info.si_pid == 0)
            continue;
        // One in Quillstem's own session was started without ChildLifetime: its starter reaps it.
        const std::optional<ProcessTable::Status> status = ProcessTable::status(child);
        if (!status || status->session == m_ownSession)
            continue;
        (void)::waitpid(pid_t(child), nullptr, WNOHANG);
    }
}
