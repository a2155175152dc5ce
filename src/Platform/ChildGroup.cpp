#include "ChildGroup.h"

#include "ProcessTable.h"

#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Called through syscall(): glibc 2.36's header declares them without C linkage.
int openPidfd(qint64 processIdentifier)
{
    return int(::syscall(SYS_pidfd_open, pid_t(processIdentifier), 0U));
}

bool sendThroughPidfd(int pidfd, int signal)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0U) == 0;
}

} // namespace

ChildGroup::ChildGroup(QProcess *leader)
    : m_leader(leader)
    , m_number(leader ? leader->processId() : 0)
{ }

ChildGroup::~ChildGroup()
{
    for (Member &member : m_members)
        close(member);
}

bool ChildGroup::leaderHoldsNumber() const
{
    // QProcess reaps its child on this thread, just before it reports it no longer running.
    return m_number > 0 && m_leader && m_leader->state() == QProcess::Running;
}

int ChildGroup::signal(int signal)
{
    return send({signal});
}

int ChildGroup::terminate()
{
    return send({SIGTERM, SIGCONT});
}

int ChildGroup::send(std::initializer_list<int> signals)
{
    const qsizetype running = takeMembers();
    int reached = 0;
    if (leaderHoldsNumber()) {
        // Every process in the group is ours while the leader holds the number.
        for (const int signal : signals) {
            if (::kill(static_cast<pid_t>(-m_number), signal) == 0)
                reached = std::max(int(running), 1);
            // A leader that could not make its group is signalled alone.
            else if (::kill(static_cast<pid_t>(m_number), signal) == 0)
                reached = 1;
        }
        return reached;
    }
    for (const Member &member : m_members) {
        if (!isRunning(member))
            continue;
        bool sent = false;
        for (const int signal : signals)
            sent = send(member, signal) || sent;
        reached += sent ? 1 : 0;
    }
    return reached;
}

bool ChildGroup::hasMembers()
{
    takeMembers();
    return leaderHoldsNumber() || std::ranges::any_of(m_members, [](const Member &member) {
               return isRunning(member);
           });
}

qsizetype ChildGroup::takeMembers()
{
    if (m_number <= 0)
        return 0;
    // Ended members are let go: a process that ended has left the group for good.
    std::erase_if(m_members, [](Member &member) {
        if (isRunning(member))
            return false;
        close(member);
        return true;
    });

    const bool held = leaderHoldsNumber();
    std::vector<Member> found;
    const QList<qint64> listed = ProcessTable::groupMembers(m_number);
    for (const qint64 processIdentifier : listed) {
        if (std::ranges::any_of(m_members, [processIdentifier](const Member &member) {
                return member.processIdentifier == processIdentifier;
            }))
            continue;
        Member member{processIdentifier, 0, openPidfd(processIdentifier)};
        if (member.pidfd < 0 && errno != ENOSYS)
            continue; // ended meanwhile
        // Read after the pidfd was opened, and that process still there after the read: what was
        // read is the process the pidfd names, not one that took its id in between.
        const std::optional<ProcessTable::Status> status = ProcessTable::status(processIdentifier);
        if (!status || status->group != m_number || status->hasExited
            || (member.pidfd >= 0 && !send(member, 0))) {
            close(member);
            continue;
        }
        member.startTicks = status->startTicks;
        found.push_back(member);
    }
    // Without the leader, what was found is ours only if the number was still ours when it was
    // read: a member we knew before is still in the group, so the number was never free.
    if (!held && !numberIsHeldByMember()) {
        for (Member &member : found)
            close(member);
        return listed.size();
    }
    m_members.insert(m_members.end(), found.begin(), found.end());
    return listed.size();
}

bool ChildGroup::numberIsHeldByMember()
{
    return std::ranges::any_of(m_members, [this](const Member &member) {
        const std::optional<ProcessTable::Status> status
                = ProcessTable::status(member.processIdentifier);
        // An exited member not yet reaped holds the number as well. Alive after the read: the
        // read was of this member.
        return status && status->group == m_number && status->startTicks == member.startTicks
                && (member.pidfd < 0 || send(member, 0));
    });
}

bool ChildGroup::send(const Member &member, int signal)
{
    if (member.pidfd >= 0)
        return sendThroughPidfd(member.pidfd, signal);
    // A kernel without pidfds: the process is checked by its start just before the signal.
    const std::optional<ProcessTable::Status> status
            = ProcessTable::status(member.processIdentifier);
    return status && status->startTicks == member.startTicks
            && ::kill(static_cast<pid_t>(member.processIdentifier), signal) == 0;
}

bool ChildGroup::isRunning(const Member &member)
{
    const std::optional<ProcessTable::Status> status
            = ProcessTable::status(member.processIdentifier);
    return status && !status->hasExited && status->startTicks == member.startTicks
            && send(member, 0);
}

void ChildGroup::close(Member &member)
{
    if (member.pidfd >= 0)
        ::close(member.pidfd);
    member.pidfd = -1;
}
