#pragma once

#include "Execution/MacApplicationProcess.h"
#include "Platform/Workspace.h"

#include <QList>

#include <functional>
#include <memory>

// An application that exists only in the test: it runs until the test (or a scripted reaction to a
// request) ends it, and counts every request it gets.
class FakeApplication final : public RunningApplication, public MacApplicationProcess
{
public:
    explicit FakeApplication(qint32 pid,
                             QString bundleIdentifier = QStringLiteral("com.example.App"))
        : m_pid(pid)
        , m_bundleIdentifier(std::move(bundleIdentifier))
    { }

    qint32 processIdentifier() const override { return m_pid; }
    QString bundleIdentifier() const override { return m_bundleIdentifier; }
    bool isTerminated() const override { return terminated; }
    bool isActive() const override { return active; }
    bool terminate() override
    {
        ++terminateRequests;
        if (onTerminate)
            onTerminate();
        return acceptsTerminate;
    }
    bool forceTerminate() override
    {
        ++forceTerminateRequests;
        if (onForceTerminate)
            onForceTerminate();
        return true;
    }
    bool activate() override
    {
        ++activateRequests;
        if (onActivate)
            onActivate();
        return acceptsActivate;
    }

    bool terminated = false;
    bool active = false;
    bool acceptsTerminate = true;
    bool acceptsActivate = true;
    // What signal 0 answers: 0, ESRCH or EPERM.
    int signalZeroAnswer = 0;
    int terminateRequests = 0;
    int forceTerminateRequests = 0;
    int activateRequests = 0;
    std::function<void()> onTerminate;
    std::function<void()> onForceTerminate;
    std::function<void()> onActivate;

protected:
    int signalZero(qint32) const override { return terminated ? ESRCH : signalZeroAnswer; }

private:
    qint32 m_pid;
    QString m_bundleIdentifier;
};

// A workspace whose applications and answers the test sets up, and which remembers what it was
// asked. Opening answers with openError when set, else with nextOpened (none by default, which
// callers that only open need not look at).
class FakeWorkspace final : public Workspace
{
public:
    QCoro::Task<OpenResult> openApplication(QUrl applicationURL,
                                            WorkspaceOpenConfiguration configuration) override
    {
        opened.append({applicationURL, configuration});
        if (openError)
            co_return std::unexpected(*openError);
        co_return SharedHandle<RunningApplication>(nextOpened);
    }
    QList<std::shared_ptr<RunningApplication>> runningApplications(
            const QString &bundleIdentifier) const override
    {
        ++listings;
        QList<std::shared_ptr<RunningApplication>> matches;
        for (const auto &application : running) {
            if (application->bundleIdentifier() == bundleIdentifier && !application->terminated)
                matches.append(application);
        }
        return matches;
    }
    void yieldActivation(const RunningApplication &) override { ++yields; }

    void reportTerminated(qint32 pid) { Q_EMIT applicationTerminated(pid); }

    struct Open
    {
        QUrl url;
        WorkspaceOpenConfiguration configuration;
    };
    QList<Open> opened;
    std::optional<WorkspaceError> openError;
    std::shared_ptr<FakeApplication> nextOpened;
    QList<std::shared_ptr<FakeApplication>> running;
    mutable int listings = 0;
    int yields = 0;
};
