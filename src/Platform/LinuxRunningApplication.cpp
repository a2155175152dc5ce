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

bool LinuxRunningApplication::isRunning() const
{
    // While QProcess reports Running it has not reaped the child, so the id is still the child's.
    return !m_isTerminated && m_process && m_process->state() == QProcess::Running;
}

bool LinuxRunningApplication::terminate()
{
    // What the app started goes with it.
    const bool sent = isRunning() && m_group->terminate() > 0;
    m_isQuitting = m_isQuitting || sent;
    return sent;
}

bool LinuxRunningApplication::forceTerminate()
{
    const bool sent = isRunning() && m_group->signal(SIGKILL) > 0;
    m_isQuitting = m_isQuitting || sent;
    return sent;
}

bool LinuxRunningApplication::activate()
{
    if (!isRunning())
        return false;
    m_isActive = true;
    return true;
}
