#include "ServerClock.h"

namespace {

using Milliseconds = std::chrono::milliseconds;

// Far enough from the pair kept that the difference still fits a signed 32-bit count.
constexpr qint64 farApart = qint64(1) << 30;

qint64 millisecondsOf(ServerClock::Clock::time_point at)
{
    return std::chrono::duration_cast<Milliseconds>(at.time_since_epoch()).count();
}

} // namespace

void ServerClock::heard(Time time, Clock::time_point at)
{
    const std::lock_guard lock(m_mutex);
    if (!m_at) {
        // A server on this machine stamps with the same monotonic clock as ours, in milliseconds
        // that wrap: then every time maps exactly, whatever each event's way here took.
        const qint32 behind = qint32(quint32(millisecondsOf(at)) - time);
        m_sameClock = behind >= 0 && behind < 1000;
    } else if (m_sameClock) {
        // Kept only to unwrap the server's milliseconds near now.
        m_at = at;
        m_time = time;
        return;
    } else {
        const qint64 since = qint32(time - m_time);
        const Clock::time_point expected = *m_at + Milliseconds(since);
        // Heard no sooner than the pair kept says it was made: it adds nothing, unless the pair
        // is so old that the server's clock has wrapped since.
        if (at >= expected && since < farApart && since > -farApart)
            return;
    }
    m_at = at;
    m_time = time;
}

std::optional<ServerClock::Clock::time_point> ServerClock::when(Time time) const
{
    const std::lock_guard lock(m_mutex);
    if (!m_at)
        return std::nullopt;
    if (m_sameClock) {
        const qint64 near = millisecondsOf(*m_at);
        return Clock::time_point(Milliseconds(near - qint32(quint32(near) - time)));
    }
    return *m_at + Milliseconds(qint32(time - m_time));
}
