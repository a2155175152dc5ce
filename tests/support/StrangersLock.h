#pragma once

#include <QString>

#include <sys/types.h>

// A process of another user ("nobody") that holds an exclusive lock on a folder it can read, as
// a hostile neighbour would, until this object ends it. Only root can start one.
class StrangersLock
{
public:
    explicit StrangersLock(const QString &folder);
    ~StrangersLock();

    StrangersLock(const StrangersLock &) = delete;
    StrangersLock &operator=(const StrangersLock &) = delete;

    // False when it could not take the lock (not root, or the folder is not readable to it).
    bool holds() const { return m_holds; }
    pid_t pid() const { return m_pid; }
    // Ends it and waits for its end.
    void end();

private:
    pid_t m_pid = -1;
    int m_end = -1;
    bool m_holds = false;
};
