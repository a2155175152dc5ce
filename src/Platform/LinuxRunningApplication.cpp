#include "LinuxRunningApplication.h"

#include "ChildGroup.h"
#include "ChildLifetime.h"

#include <signal.h>

LinuxRunningApplication::LinuxRunningApplication(QProcess *process, QString bundleIdentifier)
    : m_process(process)
    , m_group(std::make_shared<ChildGroup>(process))
    , m_processIdentifier(static_cast<qint32>(process->processId()))
    , m_bundleIdentifier(std::move(bundleIdentifier))
{ }

bool LinuxRunningApplication::signal(int signal)
{
    // While QProcess reports Running it has not reaped the child, so the id is still the child's.
    if (m_isTerminated || !m_process || m_process->state() != QProcess::Running)
        return false;
    // What the app started goes with it.
    return m_group->signal(signal) > 0;
}

bool LinuxRunningApplication::terminate()
{
    const bool sent = signal(SIGTERM);
    if (sent)
        signal(SIGCONT);
    m_isQuitting = m_isQuitting || sent;
    return sent;
}

bool LinuxRunningApplication::forceTerminate()
{
    const bool sent = signal(SIGKILL);
    m_isQuitting = m_isQuitting || sent;
    return sent;
}

bool LinuxRunningApplication::activate()
{
    if (m_isTerminated || !m_process || m_process->state() != QProcess::Running)
        return false;
    m_isActive = true;
    return true;
}
