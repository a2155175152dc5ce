#pragma once

#include "Execution/ExecutionClock.h"
#include "Platform/ChildReaper.h"
#include "Platform/ProcessTable.h"

#include <QList>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <unistd.h>

// Time under the test's control: every sleep is recorded and moves `now` forward by its length at
// once. A sleep still lets the event loop run once, so children, pipes and queued calls make
// progress; a test can also hold sleeps until something has happened (a child has ended).
//
// A sleep can outlive the test that began it (the second of grace after an interrupt goes on after
// the child has ended), while `holdUntil` and `onSleep` usually refer to that test's locals: both
// are dropped when the clock goes or is replaced, so a late sleep never calls into a finished test.
// A clock kept as a member is replaced in cleanup(), before anything there runs the event loop.
class FakeClock
{
public:
    struct State
    {
        std::chrono::nanoseconds now{std::chrono::hours(1)};
        QList<std::chrono::milliseconds> sleeps;
        // While set and false, a sleep keeps the event loop running before it returns.
        std::function<bool()> holdUntil;
        // Called at the start of every sleep, with its index.
        std::function<void(qsizetype index)> onSleep;
    };

    ExecutionClock clock() const
    {
        const std::shared_ptr<State> state = m_state;
        return ExecutionClock{
                [state](std::chrono::milliseconds duration) -> QCoro::Task<> {
                    state->sleeps.append(duration);
                    state->now += duration;
                    if (state->onSleep)
                        state->onSleep(state->sleeps.size() - 1);
                    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                    if (state->holdUntil && !state->holdUntil()) {
                        // Bounded, so that a test that failed leaves no poll running behind it.
                        for (int looks = 0;
                             looks < 10000 && state->holdUntil && !state->holdUntil();
                             ++looks)
                            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
                        // Once more, for the calls the awaited event posted.
                        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                    }
                },
                [state] { return state->now; },
        };
    }

    FakeClock() = default;
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;
    FakeClock &operator=(FakeClock &&other) noexcept
    {
        forgetTest();
        m_state = std::exchange(other.m_state, std::make_shared<State>());
        return *this;
    }
    ~FakeClock() { forgetTest(); }

    State &state() const { return *m_state; }
    QList<std::chrono::milliseconds> sleeps() const { return m_state->sleeps; }
    qsizetype sleepCount() const { return m_state->sleeps.size(); }
    qsizetype sleepsOf(std::chrono::milliseconds duration) const
    {
        return m_state->sleeps.count(duration);
    }

    // No child this process started is left, not even one that has exited and waits to be
    // reaped. What came to it when its parent ended (a launch tool's helper, an app that made a
    // session of its own) does not count: QProcess does not wait for it, and it is in none of
    // this process's own sessions.
    static bool hasNoChildProcesses()
    {
        const qint64 ownSession = ::getsid(0);
        const ChildReaper *const reaper = ChildReaper::instance();
        const QList<qint64> children = ProcessTable::ownChildren();
        return std::ranges::none_of(children, [&](qint64 child) {
            if (reaper && reaper->waitsFor(child))
                return true;
            const std::optional<ProcessTable::Status> status = ProcessTable::status(child);
            return status && status->session == ownSession;
        });
    }

private:
    void forgetTest()
    {
        m_state->holdUntil = nullptr;
        m_state->onSleep = nullptr;
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
