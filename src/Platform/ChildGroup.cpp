#include "ChildGroup.h"

#include "ChildReaper.h"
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
    , m_reaper(ChildReaper::instance())
    , m_number(leader ? leader->processId() : 0)
{
    if (m_reaper)
        m_reaper->follow(this);
}

ChildGroup::~ChildGroup()
{
    for (Member &member : m_members)
        close(member);
    if (m_reaper)
        m_reaper->forget(this);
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
    const Look look = takeMembers();
    int reached = 0;
    if (look.numberIsOurs) {
        // Every process in the group is ours: the group's signal reaches what was forked since
        // the table was read, which no pidfd names yet.
        const bool leaderRuns = leaderHoldsNumber();
        for (const int signal : signals) {
            if (::kill(static_cast<pid_t>(-m_number), signal) == 0)
                reached = leaderRuns ? std::max(int(look.running), 1) : int(look.running);
            // A leader that could not make its group is signalled alone.
            else if (leaderRuns && ::kill(static_cast<pid_t>(m_number), signal) == 0)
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
    (void)takeMembers();
    return leaderHoldsNumber() || std::ranges::any_of(m_members, [](const Member &member) {
               return isRunning(member);
           });
}

ChildGroup::Look ChildGroup::takeMembers()
{
    if (m_number <= 0)
        return {};
    // Members that are gone have left the group for good; an exited one that is a child of ours
    // still holds the number until it is reaped.
    std::erase_if(m_members, [this](Member &member) {
        if (isRunning(member) || holdsNumber(member))
            return false;
        close(member);
        return true;
    });

    std::vector<Member> found;
    bool adoptedFound = false;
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
        adoptedFound
                = adoptedFound || isAdopted(processIdentifier, status->parent, status->session);
        found.push_back(member);
    }
    // What was found is ours only if the number was ours throughout the read: the leader, or a
    // member known before it, still holds it now, or an orphan of this group that came to us and
    // holds it until we reap it. Nothing held by us can have let it go and taken it back, and a
    // stranger's group never holds an orphan of ours.
    if (!numberIsOurs() && !adoptedFound) {
        for (Member &member : found)
            close(member);
        return {listed.size(), false};
    }
    m_members.insert(m_members.end(), found.begin(), found.end());
    return {listed.size(), true};
}

bool ChildGroup::isAdopted(qint64 processIdentifier, qint64 parent, qint64 session) const
{
    // Every child of ours that QProcess does not wait for, and that does not share our session,
    // came to us when its parent ended. A group of the number made since (a new child of ours
    // that took the number) is another group, whose orphans come to us as well.
    return !m_numberLost && m_reaper && parent == qint64(::getpid())
            && session != qint64(::getsid(0)) && !m_reaper->waitsFor(processIdentifier);
}

bool ChildGroup::numberIsOurs() const
{
    return leaderHoldsNumber() || std::ranges::any_of(m_members, [this](const Member &member) {
               return holdsNumber(member);
           });
}

bool ChildGroup::holdsNumber(const Member &member) const
{
    // Only this thread reaps a child of ours, so one seen unreaped stays so until the signal that
    // follows on this thread. The start tells it from a process that took its id.
    const std::optional<ProcessTable::Status> status
            = ProcessTable::status(member.processIdentifier);
    return status && status->parent == qint64(::getpid()) && status->group == m_number
            && status->startTicks == member.startTicks;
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
