/*
 * Builds the production clock: sleeps go through PendingSleeps, and time is read from the boot
 * clock, which keeps counting while suspended.
 */
#include "ExecutionClock.h"

#include "Platform/PendingSleeps.h"

#include <time.h>

ExecutionClock ExecutionClock::system()
{
    return ExecutionClock{
            [](std::chrono::milliseconds duration) { return PendingSleeps::sleep(duration); },
            [] {
                timespec now{};
                ::clock_gettime(CLOCK_BOOTTIME, &now);
                return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
            },
    };
}
