/*
 * Keeps the server's connections in a map from serial to owned connection, so closing one is an
 * erase that destroys it, and with it its descriptor. Admission and giving way both sum
 * bufferedBytes over every connection on each call. Expiry is found by scanning deadlines, and one
 * precise single-shot timer is kept due at the earliest armed deadline and then calls deadlineDue.
 */
#include "QuillstemCommandConnectionTable.h"

#include <algorithm>

using namespace std::chrono_literals;

QuillstemCommandConnectionTable::QuillstemCommandConnectionTable(Bounds bounds,
                                                                 std::function<void()> deadlineDue)
    : m_bounds(bounds)
{
    m_deadlineTimer.setSingleShot(true);
    m_deadlineTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_deadlineTimer, &QTimer::timeout, std::move(deadlineDue));
}

quint64 QuillstemCommandConnectionTable::add(int descriptor)
{
    // Serials start at 1 and only grow, so none is reused after its connection closes, and a late
    // callback for a closed serial finds null.
    const quint64 serial = m_nextSerial++;
    m_connections.emplace(serial, std::make_unique<Connection>(descriptor, serial));
    return serial;
}

QuillstemCommandConnection *QuillstemCommandConnectionTable::find(quint64 serial) const
{
    const auto found = m_connections.find(serial);
    return found == m_connections.end() ? nullptr : found->second.get();
}

void QuillstemCommandConnectionTable::close(quint64 serial)
{
    m_connections.erase(serial);
}

bool QuillstemCommandConnectionTable::admitsMore() const
{
    // With bounds of 64 and 32 MiB, 63 connections holding 32 MiB in all are refused, and so are
    // 64 holding nothing.
    if (std::ssize(m_connections) >= m_bounds.maximumConnections)
        return false;
    qsizetype buffered = 0;
    for (const auto &entry : m_connections)
        buffered += entry.second->bufferedBytes();
    return buffered < m_bounds.maximumBufferedBytes;
}

std::optional<quint64> QuillstemCommandConnectionTable::givingWay() const
{
    qsizetype buffered = 0;
    for (const auto &entry : m_connections)
        buffered += entry.second->bufferedBytes();
    const bool atCount = std::ssize(m_connections) >= m_bounds.maximumConnections;
    if (!atCount && buffered < m_bounds.maximumBufferedBytes)
        return std::nullopt;
    // A client that has its answer and does not close, or does not take it, costs a place and
    // nothing else; one that stopped half way through its request has had every chance a live
    // client needs.
    const auto quietest = [&](auto eligible) -> std::optional<quint64> {
        const Connection *found = nullptr;
        for (const auto &entry : m_connections) {
            const Connection &connection = *entry.second;
            // Below the count bound it is only the bytes that are too many, so a connection
            // holding none would free nothing and is passed over.
            if (!eligible(connection) || (!atCount && connection.bufferedBytes() == 0))
                continue;
            // The oldest quietSince wins; on a tie the smaller serial, the one accepted first, so
            // the choice does not depend on the map's order.
            if (!found || connection.quietSince() < found->quietSince()
                || (connection.quietSince() == found->quietSince()
                    && connection.serial() < found->serial()))
                found = &connection;
        }
        return found ? std::optional(found->serial()) : std::nullopt;
    };
    // Answered or stalled connections are tried first, and a receiving one is chosen only when
    // none of those qualifies; handling connections, and sending ones whose peer still takes
    // bytes, match neither filter.
    if (const auto answered = quietest([](const Connection &connection) {
            return connection.phase() == Connection::Phase::lingering
                    || connection.answerIsStalled();
        }))
        return answered;
    return quietest([](const Connection &connection) {
        return connection.phase() == Connection::Phase::receiving;
    });
}

std::vector<quint64> QuillstemCommandConnectionTable::inPhase(Connection::Phase phase) const
{
    std::vector<quint64> serials;
    for (const auto &[serial, connection] : m_connections) {
        if (connection->phase() == phase)
            serials.push_back(serial);
    }
    return serials;
}

std::vector<quint64> QuillstemCommandConnectionTable::expired(
        Connection::Clock::time_point now) const
{
    std::vector<quint64> serials;
    for (const auto &[serial, connection] : m_connections) {
        if (connection->deadline && *connection->deadline <= now)
            serials.push_back(serial);
    }
    return serials;
}

void QuillstemCommandConnectionTable::armDeadlineTimer(const Connection &connection)
{
    // Only connections that wait arm the timer; one served in a single pass never touches it.
    if (!connection.deadline)
        return;
    // A timer already due at or before this deadline covers it, so only an earlier deadline
    // restarts the timer.
    if (m_deadlineTimer.isActive() && m_deadlineTimerDue <= *connection.deadline)
        return;
    m_deadlineTimerDue = *connection.deadline;
    // Rounded up to whole milliseconds so the timer does not fire before the deadline, and clamped
    // at zero for a deadline already past: 2.3 ms left starts a 3 ms timer.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadlineTimerDue
                                                                   - Connection::Clock::now());
    m_deadlineTimer.start(std::max(left, 0ms));
}

void QuillstemCommandConnectionTable::armDeadlineTimers()
{
    for (const auto &entry : m_connections)
        armDeadlineTimer(*entry.second);
}
