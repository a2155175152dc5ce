#pragma once

#include "Process/ProcessRunner.h"

#include <QList>

#include <chrono>
#include <coroutine>
#include <memory>

// The runner's one-second wait, under the test's control: every wait is recorded and lasts until
// the test releases it.
class ControlledSleep
{
public:
    ProcessRunner::Sleep function()
    {
        return [this](std::chrono::milliseconds duration) {
            m_requests.append(duration);
            auto gate = std::make_shared<Gate>();
            m_gates.append(gate);
            return wait(gate);
        };
    }

    QList<std::chrono::milliseconds> requests() const { return m_requests; }

    void releaseAll()
    {
        const auto gates = std::exchange(m_gates, {});
        for (const auto &gate : gates) {
            gate->open = true;
            if (gate->waiter)
                std::exchange(gate->waiter, {}).resume();
        }
    }

    // Ends the oldest wait still pending, and only that one.
    void releaseFirst()
    {
        if (m_gates.isEmpty())
            return;
        const std::shared_ptr<Gate> gate = m_gates.takeFirst();
        gate->open = true;
        if (gate->waiter)
            std::exchange(gate->waiter, {}).resume();
    }

private:
    struct Gate
    {
        bool open = false;
        std::coroutine_handle<> waiter;
    };
    // Awaiters may be copied on their way into a coroutine: this one only points at its gate.
    struct GateAwaiter
    {
        Gate *gate;
        bool await_ready() const noexcept { return gate->open; }
        void await_suspend(std::coroutine_handle<> handle) const noexcept { gate->waiter = handle; }
        void await_resume() const noexcept { }
    };

    static QCoro::Task<> wait(std::shared_ptr<Gate> gate) { co_await GateAwaiter{gate.get()}; }

    QList<std::chrono::milliseconds> m_requests;
    QList<std::shared_ptr<Gate>> m_gates;
};
