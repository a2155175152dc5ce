#pragma once

#include "ExecutionClock.h"
#include "ExecutionEndLatch.h"
#include "ExecutionSession.h"
#include "MacApplicationProcess.h"

#include <QPointer>

#include <memory>

class Workspace;

// The session of an application opened on this Mac through the workspace. It is no child of
// ours and its output is not captured, so its end is learnt two ways: the workspace's report that
// an application with its process identifier terminated, and a look at the process every 0.25 s.
// Its termination never has a status or output.
class MacApplicationSession final : public ExecutionSession
{
public:
    // `workspace` reports terminations; it may go before the session does.
    MacApplicationSession(std::shared_ptr<MacApplicationProcess> application,
                          Workspace *workspace,
                          ExecutionClock clock = ExecutionClock::system());
    ~MacApplicationSession() override;

    std::optional<qint32> processIdentifier() const override { return m_launchedProcessIdentifier; }
    // Asks the application to quit, forcing it when the request is refused.
    void requestStop() override;
    // Asks, waits up to about 1 s, forces, waits up to about 1 s more, then waits without limit.
    QCoro::Task<> stop() override;
    // Forces a running application and waits up to about 1 s.
    QCoro::Task<> forceStop() override;
    QCoro::Task<ExecutionTermination> waitForExit() override;
    bool hasEnded() const override { return m_end.hasEnded(); }

private:
    void end();
    void startPoll();
    // True once the session has ended; looks for up to 20 × 0.05 s.
    QCoro::Task<bool> waitBrieflyForExit();

    static QCoro::Task<> poll(QPointer<MacApplicationSession> session,
                              quint64 generation,
                              ExecutionClock clock);

    std::shared_ptr<MacApplicationProcess> m_application;
    const qint32 m_launchedProcessIdentifier;
    ExecutionClock m_clock;
    ExecutionEndLatch m_end;
    // Bumped to cancel the running poll: a poll that wakes to another generation stops.
    quint64 m_pollGeneration = 0;
};
