#pragma once

#include <QPointer>

#include <initializer_list>
#include <vector>

class ChildReaper;
class QProcess;

// The process group a child of ours leads (ChildLifetime makes every child lead one), and the
// processes in it, known by who they are rather than by a number.
//
// The group is signalled by its number, which reaches a process forked a moment before as well,
// only while that number is provably ours: while the child is not yet reaped (its QProcess still
// reports it running, and only this thread reaps it), or while a process of the group is a child
// of ours that has not been reaped: one we already know, or one found in the group that came to
// us when its parent ended (ChildReaper), alive or exited. Only this thread reaps those, so the
// number stays the group's until the signal that follows the look. Otherwise the number may have
// come round to another program's group, so only the members taken while the number was ours are
// signalled, each through a pidfd that names that one process: a member that has ended is never
// mistaken for the process that took its number.
//
// Lives on the thread that started the child.
class ChildGroup
{
public:
    // `leader` has started.
    explicit ChildGroup(QProcess *leader);
    ~ChildGroup();

    ChildGroup(const ChildGroup &) = delete;
    ChildGroup &operator=(const ChildGroup &) = delete;

    qint64 number() const { return m_number; }

    // Sends `signal` to every process of the group that is ours, and returns how many running
    // processes it reached.
    int signal(int signal);
    // SIGTERM, with SIGCONT so that a stopped process acts on it; how many running processes it
    // reached.
    int terminate();
    // Whether a process of the group that is ours may still run.
    bool hasMembers();

    // For the reaper: a new child of ours carries the number, so the group it names now is that
    // child's; only the members already known are still this group's.
    void loseNumber() { m_numberLost = true; }
    // For the reaper: it has ended.
    void forgetReaper() { m_reaper = nullptr; }

private:
    struct Member
    {
        qint64 processIdentifier = 0;
        // Where the kernel has no pidfds: the start, checked again before each signal.
        qint64 startTicks = 0;
        int pidfd = -1;
    };

    // What one look at the group found.
    struct Look
    {
        // Running processes in the group, ours or not.
        qsizetype running = 0;
        // Whether the number was ours throughout the look, and is until this thread yields.
        bool numberIsOurs = false;
    };

    bool leaderHoldsNumber() const;
    // The leader, or a member already known that is a child of ours not yet reaped, holds it.
    bool numberIsOurs() const;
    int send(std::initializer_list<int> signals);
    // Adds the processes now in the group that are provably ours.
    Look takeMembers();
    // Whether a process found in the group is an orphan that came to us: a child of ours that
    // neither QProcess waits for nor shares our session.
    bool isAdopted(qint64 processIdentifier, qint64 parent, qint64 session) const;
    bool holdsNumber(const Member &member) const;
    static bool send(const Member &member, int signal);
    static bool isRunning(const Member &member);
    static void close(Member &member);

    QPointer<QProcess> m_leader;
    ChildReaper *m_reaper = nullptr;
    qint64 m_number = 0;
    std::vector<Member> m_members;
    bool m_numberLost = false;
};
