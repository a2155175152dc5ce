#include "ExecutionClock.h"

#include <QCoro/QCoroTimer>

#include <time.h>

ExecutionClock ExecutionClock::system()
{
    return ExecutionClock{
            [](std::chrono::milliseconds duration) { return QCoro::sleepFor(duration); },
            [] {
                timespec now{};
                ::clock_gettime(CLOCK_BOOTTIME, &now);
                return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
            },
    };
}
