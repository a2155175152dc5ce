#pragma once

#include "ExecutionTermination.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

// The end of a session: recorded once, then every waiter that came before it is resumed once,
// in the order it came, with the same value; later waits return it at once. Waiters are resumed
// from the event loop, never from inside end(), so a waiter that releases the session cannot pull
// it out from under the code that ended it.
class ExecutionEndLatch
{
public:
    ExecutionEndLatch() = default;
    ExecutionEndLatch(const ExecutionEndLatch &) = delete;
    ExecutionEndLatch &operator=(const ExecutionEndLatch &) = delete;

    bool hasEnded() const { return m_termination.has_value(); }
    const std::optional<ExecutionTermination> &termination() const { return m_termination; }
    // Waiters suspended now.
    std::size_t waiterCount() const { return m_waiters.size(); }

    // Records the end and schedules every waiter; false (and nothing changes) when an end was
    // already recorded.
    bool end(ExecutionTermination termination);
    // The value does not depend on the latch once resumed: a waiter survives the latch going.
    QCoro::Task<ExecutionTermination> wait();

private:
    struct Waiter
    {
        std::optional<ExecutionTermination> termination;
        std::coroutine_handle<> handle;
    };

    struct Suspension
    {
        std::shared_ptr<Waiter> waiter;
        bool await_ready() const noexcept { return waiter->termination.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { waiter->handle = handle; }
        void await_resume() const noexcept { }
    };

    std::optional<ExecutionTermination> m_termination;
    std::vector<std::shared_ptr<Waiter>> m_waiters;
};
