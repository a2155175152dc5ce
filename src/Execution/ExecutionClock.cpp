#include "ExecutionClock.h"

#include <QTimer>

#include <QCoro/QCoroTimer>

#include <time.h>

namespace {

// The fixed waits of a run (the window for an early exit, the polls for the launch) last as long
// as asked: the default coarse timer may fire up to 5% late, which the user waits for at every
// launch.
QCoro::Task<> sleepPrecisely(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

} // namespace

ExecutionClock ExecutionClock::system()
{
    return ExecutionClock{
            [](std::chrono::milliseconds duration) { return sleepPrecisely(duration); },
            [] {
                timespec now{};
                ::clock_gettime(CLOCK_BOOTTIME, &now);
                return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
            },
    };
}
