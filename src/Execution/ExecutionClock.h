#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

// Every fixed wait and poll of the engine goes through one of these, so that tests decide when
// time passes. `now` is continuous time: it keeps counting while the computer sleeps, so a
// deadline of ten seconds is ten seconds of the wall, however the machine spent them.
struct ExecutionClock
{
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    // Time since an arbitrary fixed point; only differences mean anything.
    using Now = std::function<std::chrono::nanoseconds()>;

    Sleep sleep;
    Now now;

    // Timers of the event loop that a quit wakes (PendingSleeps), and the time since boot
    // (suspended time included).
    static ExecutionClock system();
};
