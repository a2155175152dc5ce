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
    if (std::ssize(m_connections) >= m_bounds.maximumConnections)
        return false;
    qsizetype buffered = 0;
    for (const auto &entry : m_connections)
        buffered += entry.second->bufferedBytes();
    return buffered < m_bounds.maximumBufferedBytes;
}

bool QuillstemCommandConnectionTable::closeLongestSilent()
{
    // Only the count can be relieved this way: a silent connection holds no bytes.
    if (std::ssize(m_connections) < m_bounds.maximumConnections)
        return false;
    // Serials grow with each accept, and a connection that has sent nothing has been idle since
    // it was accepted: the silent one of the lowest serial is the longest idle.
    std::optional<quint64> longest;
    for (const auto &[serial, connection] : m_connections) {
        if ((!longest || serial < *longest) && connection->hasReceivedNothing())
            longest = serial;
    }
    if (!longest)
        return false;
    close(*longest);
    return admitsMore();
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
    if (m_deadlineTimer.isActive() && m_deadlineTimerDue <= *connection.deadline)
        return;
    m_deadlineTimerDue = *connection.deadline;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadlineTimerDue
                                                                   - Connection::Clock::now());
    m_deadlineTimer.start(std::max(left, 0ms));
}

void QuillstemCommandConnectionTable::armDeadlineTimers()
{
    for (const auto &entry : m_connections)
        armDeadlineTimer(*entry.second);
}
