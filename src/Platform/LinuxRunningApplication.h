#pragma once

#include "RunningApplication.h"

#include <QPointer>
#include <QProcess>

// An application the Linux workspace started as a child process. Quitting is SIGTERM, forcing
// SIGKILL. It counts as active from the moment it was asked to come forward until it ends.
class LinuxRunningApplication final : public RunningApplication
{
public:
    LinuxRunningApplication(QProcess *process, QString bundleIdentifier);

    qint32 processIdentifier() const override { return m_processIdentifier; }
    QString bundleIdentifier() const override { return m_bundleIdentifier; }
    bool isTerminated() const override { return m_isTerminated; }
    bool isActive() const override { return m_isActive && !m_isTerminated; }
    bool terminate() override;
    bool forceTerminate() override;
    bool activate() override;

    // Asked to quit or forced: not an instance to bring forward again.
    bool isQuitting() const { return m_isQuitting; }
    void markTerminated() { m_isTerminated = true; }

private:
    bool signal(int signal);

    QPointer<QProcess> m_process;
    const qint32 m_processIdentifier;
    const QString m_bundleIdentifier;
    bool m_isTerminated = false;
    bool m_isActive = false;
    bool m_isQuitting = false;
};
