#pragma once

#include "LinuxRunningApplication.h"
#include "Workspace.h"

#include <QList>

#include <memory>

// The workspace on Linux: an application bundle is opened by reading its "Contents/Info.plist"
// ("CFBundleExecutable", "CFBundleIdentifier") and starting "Contents/MacOS/<executable>" as a
// child process with exactly the given environment and arguments. Its output goes nowhere, as an
// application's does that the desktop opens. Only applications this workspace started are known
// to it; they end with it, and with the application however it ends.
class LinuxWorkspace final : public Workspace
{
public:
    explicit LinuxWorkspace(QObject *parent = nullptr);
    ~LinuxWorkspace() override;

    QCoro::Task<OpenResult> openApplication(QUrl applicationURL,
                                            WorkspaceOpenConfiguration configuration) override;
    QList<std::shared_ptr<RunningApplication>> runningApplications(
            const QString &bundleIdentifier) const override;
    // Nothing to hand over: no window of ours holds the front.
    void yieldActivation(const RunningApplication &) override { }

private:
    struct Entry
    {
        QProcess *process;
        std::shared_ptr<LinuxRunningApplication> application;
    };

    void processEnded(QProcess *process);

    QList<Entry> m_running;
};
