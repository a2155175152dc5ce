/*
 * Runs each command through its own ProcessExecution and keeps only the newest one reachable by
 * cancel(). run() records the execution as active under the shared lock, routes stop requests to
 * the execution's cancel on its own thread, awaits the result, and then clears the active slot
 * only if it still holds this run. cancel() copies the active pointer under the lock and cancels
 * outside it, posting the call when it comes from another thread.
 */
#include "ProcessRunner.h"

#include "ProcessExecution.h"

#include <QMetaObject>
#include <QThread>

#include <QCoro/QCoroTimer>

ProcessRunner::ProcessRunner(Sleep sleep, OutputLimits limits)
    : m_shared(std::make_shared<Shared>())
    , m_sleep(sleep ? std::move(sleep) : Sleep([](std::chrono::milliseconds duration) {
        return QCoro::sleepFor(duration);
    }))
    , m_limits(limits)
{ }

ProcessRunner::~ProcessRunner() = default;

QCoro::Task<ProcessRunning::Result> ProcessRunner::run(Command command,
                                                       OutputHandler onOutput,
                                                       LaunchHandler onLaunch,
                                                       std::stop_token stopToken)
{
    if (stopToken.stop_requested())
        co_return std::unexpected(CommandRunnerError::cancelled(command));

    // This local copy keeps Shared alive for the whole coroutine, even if the runner is destroyed
    // while the run is suspended.
    const std::shared_ptr<Shared> shared = m_shared;
    const auto execution = std::make_shared<ProcessExecution>(
            command, std::move(onOutput), std::move(onLaunch), m_sleep, m_limits);
    {
        // A previous run is replaced, not cancelled: it runs on to its own end.
        const std::lock_guard guard(shared->lock);
        shared->activeExecution = execution;
    }

    // The callback is unregistered before `execution` goes away, and a posted call is dropped
    // with the object it was posted to.
    ProcessExecution *const target = execution.get();
    const std::stop_callback onStop(stopToken, [target] {
        if (QThread::currentThread() == target->thread())
            target->cancel();
        else
            QMetaObject::invokeMethod(
                    target, [target] { target->cancel(); }, Qt::QueuedConnection);
    });

    Result result = co_await execution->start();
    // A stop that arrives after the child has already succeeded still turns the result into
    // cancelled.
    if (stopToken.stop_requested() && result)
        result = std::unexpected(CommandRunnerError::cancelled(command));

    // Pointers are compared, so a newer run that replaced this one stays active.
    clearActiveExecution(*shared, execution.get());
    co_return result;
}

void ProcessRunner::cancel()
{
    std::shared_ptr<ProcessExecution> execution;
    {
        const std::lock_guard guard(m_shared->lock);
        execution = m_shared->activeExecution;
    }
    if (!execution)
        return;
    ProcessExecution *const target = execution.get();
    if (QThread::currentThread() == target->thread())
        target->cancel();
    else
        QMetaObject::invokeMethod(
                target, [target] { target->cancel(); }, Qt::QueuedConnection);
}

void ProcessRunner::clearActiveExecution(Shared &shared, const ProcessExecution *execution)
{
    const std::lock_guard guard(shared.lock);
    if (shared.activeExecution.get() == execution)
        shared.activeExecution.reset();
}
