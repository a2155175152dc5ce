#pragma once

#include <QPointer>

#include <initializer_list>
#include <vector>

class QProcess;

// The process group a child of ours leads (ChildLifetime makes every child lead one), and the
// processes in it, known by who they are rather than by a number.
//
// While the child is not yet reaped (its QProcess still reports it running, and only this thread
// reaps it), its id holds the group's number: the group is signalled by that number, which also
// reaches a process forked a moment before. Once the child has been reaped, the number may come
// round to another program's group, so from then on only the members taken while the number was
// provably ours are signalled, each through a pidfd that names that one process: a member that
// has ended is never mistaken for the process that took its number. A member forked after the
// child was reaped counts as ours only while a member we already know still holds the number.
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

private:
    struct Member
    {
        qint64 processIdentifier = 0;
        // Where the kernel has no pidfds: the start, checked again before each signal.
        qint64 startTicks = 0;
        int pidfd = -1;
    };

    bool leaderHoldsNumber() const;
    int send(std::initializer_list<int> signals);
    // Adds the processes now in the group that are provably ours; how many running processes
    // the group has now, ours or not.
    qsizetype takeMembers();
    bool numberIsHeldByMember();
    static bool send(const Member &member, int signal);
    static bool isRunning(const Member &member);
    static void close(Member &member);

    QPointer<QProcess> m_leader;
    qint64 m_number = 0;
    std::vector<Member> m_members;
};
