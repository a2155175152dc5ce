#pragma once

#include "RunningApplication.h"

#include <QPointer>
#include <QProcess>

#include <memory>

class ChildGroup;

// An application the Linux workspace started as a child process. Quitting is SIGTERM (with
// SIGCONT, so that a stopped app acts on it), forcing SIGKILL; both go to the process group the
// app leads, what it started included. It counts as active from the moment it was asked to come
// forward until it ends.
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
    const std::shared_ptr<ChildGroup> &group() const { return m_group; }

private:
    bool isRunning() const;

    QPointer<QProcess> m_process;
    const std::shared_ptr<ChildGroup> m_group;
    const qint32 m_processIdentifier;
    const QString m_bundleIdentifier;
    bool m_isTerminated = false;
    bool m_isActive = false;
    bool m_isQuitting = false;
};
