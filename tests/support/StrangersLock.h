#pragma once

#include <QString>

#include <sys/types.h>

// A process of another user ("nobody") that holds an exclusive lock on a folder it can read, as
// a hostile neighbour would, until this object ends it. Only root can start one.
class StrangersLock
{
public:
    explicit StrangersLock(const QString &folder);

    // What it holds of a file it can read: the whole file (flock), or a read lock on one byte,
    // of its process (POSIX) or of its open file (OFD).
    enum class Hold { wholeFile, processByte, openFileByte };
    StrangersLock(const QString &file, Hold hold, off_t byte = 0);
    ~StrangersLock();

    StrangersLock(const StrangersLock &) = delete;
    StrangersLock &operator=(const StrangersLock &) = delete;

    // False when it could not take the lock; why() then says which step failed and why.
    bool holds() const { return m_holds; }
    QString why() const { return m_why; }
    pid_t pid() const { return m_pid; }
    // Ends it and waits for its end.
    void end();

private:
    // Opens `name` in the folder it has entered, in the stranger's name, and locks it; the step
    // that failed, nullptr when it holds.
    using Locking = const char *(*)(const char *name, off_t byte);
    void start(const QString &entered, const QString &name, Locking locking, off_t byte);

    pid_t m_pid = -1;
    int m_end = -1;
    bool m_holds = false;
    QString m_why;
};
