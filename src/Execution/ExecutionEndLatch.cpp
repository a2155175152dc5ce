#include "ExecutionEndLatch.h"

#include <QCoreApplication>
#include <QMetaObject>

bool ExecutionEndLatch::end(ExecutionTermination termination)
{
    if (m_termination)
        return false;
    m_termination = std::move(termination);
    const std::vector<std::shared_ptr<Waiter>> waiters = std::exchange(m_waiters, {});
    for (const std::shared_ptr<Waiter> &waiter : waiters) {
        waiter->termination = m_termination;
        // Posted events run in the order they were posted: waiters resume in the order they came.
        QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [waiter] {
                    if (const std::coroutine_handle<> handle = std::exchange(waiter->handle, {}))
                        handle.resume();
                },
                Qt::QueuedConnection);
    }
    return true;
}

QCoro::Task<ExecutionTermination> ExecutionEndLatch::wait()
{
    // A copy: QCoro's co_return moves from any lvalue it is given, and the recorded end is read
    // again by later waits and by termination().
    if (m_termination)
        co_return ExecutionTermination(*m_termination);
    auto waiter = std::make_shared<Waiter>();
    m_waiters.push_back(waiter);
    // Named: g++ 12 destroys a temporary awaiter of a co_await expression twice.
    Suspension suspension{waiter};
    co_await suspension;
    co_return *waiter->termination;
}
