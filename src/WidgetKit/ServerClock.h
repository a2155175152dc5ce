#pragma once

#include <QtGlobal>

#include <chrono>
#include <mutex>
#include <optional>

// The desktop server's clock read on this process's own: what the user did is ordered by when the
// server says they did it, never by when a thread of ours got to read it. The server stamps every
// press, key and property change with its milliseconds. A server on this machine counts them on
// the monotonic clock we count on, and they map exactly; for another, each one heard tells how far
// its clock stands from ours, no further than the event's own way here, so the nearest heard is
// kept. Any thread.
class ServerClock
{
public:
    using Clock = std::chrono::steady_clock;
    // The server's milliseconds, which wrap after 49 days.
    using Time = quint32;

    // Something the server stamped `time` came here at `at`.
    void heard(Time time, Clock::time_point at);
    // When that server time was on our clock; none until anything was heard.
    std::optional<Clock::time_point> when(Time time) const;

private:
    mutable std::mutex m_mutex;
    // Our clock at the server time `m_time`: the pair heard soonest after it was stamped.
    std::optional<Clock::time_point> m_at;
    Time m_time = 0;
    bool m_sameClock = false;
};
