/*
 * Tests whether the watched application still exists by sending it signal 0.
 */
#include "MacApplicationProcess.h"

#include <cerrno>

#include <signal.h>

bool MacApplicationProcess::isRunning() const
{
    const qint32 pid = processIdentifier();
    if (pid < 1 || isTerminated())
        return false;
    const int result = signalZero(pid);
    // EPERM means the process exists but cannot be signalled, so it still counts as running.
    return result == 0 || result == EPERM;
}

int MacApplicationProcess::signalZero(qint32 processIdentifier) const
{
    return ::kill(static_cast<pid_t>(processIdentifier), 0) == 0 ? 0 : errno;
}
