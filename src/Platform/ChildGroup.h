#pragma once

#include <QList>
#include <QPointer>

#include <initializer_list>
#include <vector>

class QProcess;

// The process group a child of ours leads (ChildLifetime makes every child lead one), and the
// processes in it, known by who they are rather than by a number.
//
// The group is signalled by its number, which reaches a process forked a moment before as well,
// only while that number is provably ours: while the child is not yet reaped (its QProcess still
// reports it running, and only this thread reaps it), or while a member we already know is a
// child of ours that has not been reaped (what the processes of the group leave behind comes to
// us, see OrphanReaper, and only this thread reaps it), alive or exited. Otherwise the number may
// have come round to another program's group, so only the members taken while the number was
// ours are signalled, each through a pidfd that names that one process: a member that has ended
// is never mistaken for the process that took its number.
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

    // Every group of this thread whose object still exists.
    static QList<ChildGroup *> ofThisThread();

private:
    struct Member
    {
        qint64 processIdentifier = 0;
        // Where the kernel has no pidfds: the start, checked again before each signal.
        qint64 startTicks = 0;
        int pidfd = -1;
    };

    bool leaderHoldsNumber() const;
    // The leader, or a member that is a child of ours not yet reaped, holds the number.
    bool numberIsOurs() const;
    int send(std::initializer_list<int> signals);
    // Adds the processes now in the group that are provably ours; how many running processes
    // the group has now, ours or not.
    qsizetype takeMembers();
    bool holdsNumber(const Member &member) const;
    static bool send(const Member &member, int signal);
    static bool isRunning(const Member &member);
    static void close(Member &member);

    QPointer<QProcess> m_leader;
    qint64 m_number = 0;
    std::vector<Member> m_members;
};
