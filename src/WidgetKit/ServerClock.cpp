#include "ServerClock.h"

namespace {

// Far enough from the pair kept that the difference still fits a signed 32-bit count.
constexpr qint64 farApart = qint64(1) << 30;

} // namespace

void ServerClock::heard(Time time, Clock::time_point at)
{
    const std::lock_guard lock(m_mutex);
    if (m_at) {
        const qint64 since = qint32(time - m_time);
        const Clock::time_point expected = *m_at + std::chrono::milliseconds(since);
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
    return *m_at + std::chrono::milliseconds(qint32(time - m_time));
}
