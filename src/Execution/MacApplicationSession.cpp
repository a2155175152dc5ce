/*
 * Watches an application opened through the workspace and records its end once in a latch. Three
 * paths lead to end(): a queued workspace report that matches the launch identifier, a detached
 * poll every 250 ms, and the brief waits inside stop() and forceStop(). end() bumps the poll
 * generation and records an empty termination, whose waiters then resume from the event loop.
 */
#include "MacApplicationSession.h"

#include "Platform/UnfinishedTasks.h"
#include "Platform/Workspace.h"

namespace {

using namespace std::chrono_literals;

constexpr auto pollInterval = 250ms;
constexpr auto briefWaitInterval = 50ms;
constexpr int briefWaitLooks = 20;

} // namespace

MacApplicationSession::MacApplicationSession(std::shared_ptr<MacApplicationProcess> application,
                                             Workspace *workspace,
                                             ExecutionClock clock)
    : m_application(std::move(application))
    , m_launchedProcessIdentifier(m_application->processIdentifier())
    , m_clock(std::move(clock))
{
    if (workspace) {
        // The report is handled as a task of its own, dropped when the session is gone.
        connect(workspace,
                &Workspace::applicationTerminated,
                this,
                [this](qint32 processIdentifier) {
                    // Queued, so end() runs on a later turn of the event loop rather than inside
                    // the workspace's signal. Using this as the context drops the call once the
                    // session is destroyed.
                    QMetaObject::invokeMethod(
                            this,
                            [this, processIdentifier] {
                                if (processIdentifier == m_launchedProcessIdentifier)
                                    end();
                            },
                            Qt::QueuedConnection);
                });
    }
    // An application that has already quit ends the session at once, and no poll is started.
    if (!m_application->isRunning())
        end();
    else
        startPoll();
}

MacApplicationSession::~MacApplicationSession()
{
    // A poll that is still sleeping then sees another generation, or a null pointer, and returns
    // without touching the session.
    ++m_pollGeneration;
}

void MacApplicationSession::end()
{
    if (m_end.hasEnded())
        return;
    // Stops the poll before the latch schedules waiters, so no look happens after the end.
    ++m_pollGeneration;
    m_end.end(ExecutionTermination{});
}

void MacApplicationSession::startPoll()
{
    // Pre-incrementing gives this poll a generation that no earlier poll holds. The task is not
    // awaited: it runs on its own and reaches the session only through the QPointer.
    poll(QPointer<MacApplicationSession>(this), ++m_pollGeneration, m_clock);
}

QCoro::Task<> MacApplicationSession::poll(QPointer<MacApplicationSession> session,
                                          quint64 generation,
                                          ExecutionClock clock)
{
    // Ends at the first look after the app has: a quit lets it finish.
    const UnfinishedTasks::Scope unfinished;
    for (;;) {
        co_await clock.sleep(pollInterval);
        // Checked after every sleep, because in the meantime the session may have been destroyed,
        // may have ended, or may have started a newer poll.
        if (!session || session->m_end.hasEnded() || session->m_pollGeneration != generation)
            co_return;
        if (!session->m_application->isRunning()) {
            session->end();
            co_return;
        }
    }
}

QCoro::Task<bool> MacApplicationSession::waitBrieflyForExit()
{
    if (m_end.hasEnded())
        co_return true;
    if (!m_application->isRunning()) {
        end();
        co_return true;
    }
    const QPointer<MacApplicationSession> self(this);
    const ExecutionClock clock = m_clock;
    // Twenty looks of 50 ms bound the wait at about 1 s. The result is false only when the
    // application is still running after the last look.
    for (int look = 0; look < briefWaitLooks; ++look) {
        co_await clock.sleep(briefWaitInterval);
        if (!self || m_end.hasEnded())
            co_return true;
        if (!m_application->isRunning()) {
            end();
            co_return true;
        }
    }
    co_return false;
}

void MacApplicationSession::requestStop()
{
    if (m_end.hasEnded())
        return;
    // If the polite request is refused, the code forces at once; the result of forcing is not
    // checked.
    if (!m_application->terminate())
        m_application->forceTerminate();
}

QCoro::Task<> MacApplicationSession::stop()
{
    if (m_end.hasEnded())
        co_return;
    if (!m_application->isRunning()) {
        end();
        co_return;
    }
    const QPointer<MacApplicationSession> self(this);
    if (!m_application->terminate())
        m_application->forceTerminate();
    // Each wait returns early once the session has ended; checking self keeps the code from
    // touching a destroyed session.
    if (co_await waitBrieflyForExit() || !self)
        co_return;
    m_application->forceTerminate();
    if (co_await waitBrieflyForExit() || !self)
        co_return;
    // After both brief waits the application is still running, so this waits on the latch with no
    // limit.
    co_await m_end.wait();
}

QCoro::Task<> MacApplicationSession::forceStop()
{
    if (m_end.hasEnded())
        co_return;
    if (!m_application->isRunning()) {
        end();
        co_return;
    }
    m_application->forceTerminate();
    // The result is ignored, so forceStop can return while the application is still running.
    co_await waitBrieflyForExit();
}

QCoro::Task<ExecutionTermination> MacApplicationSession::waitForExit()
{
    // Delegates to the latch, so every caller receives the same empty termination.
    return m_end.wait();
}
