#pragma once

#include "Commands/QuillstemCommandConnection.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// The connections the command server holds, each under its serial: how many and how many bytes
// they may hold at once, which one gives way when they are too many, and one timer for all their
// deadlines, due at the earliest of them. It reads and writes nothing itself: the server serves
// the connections and decides what happens at a deadline. Main thread only.
class QuillstemCommandConnectionTable
{
public:
    using Connection = QuillstemCommandConnection;

    struct Bounds
    {
        int maximumConnections = 64;
        qsizetype maximumBufferedBytes = 32 * 1024 * 1024;
    };

    // `deadlineDue` is called on the main thread when the earliest armed deadline has come.
    QuillstemCommandConnectionTable(Bounds bounds, std::function<void()> deadlineDue);

    // Takes over the accepted descriptor; returns the connection's serial, growing with each.
    quint64 add(int descriptor);
    // Null once the connection is closed.
    Connection *find(quint64 serial) const;
    // Closes the descriptor and drops whatever the connection held; harmless when gone.
    void close(quint64 serial);
    void closeAll() { m_connections.clear(); }

    // Below both bounds: the count and the bytes of requests and unsent answers.
    bool admitsMore() const;
    // The connection that gives way to a new one while a bound is reached; none when none may.
    // At the count's bound: an answered one, or one whose peer stopped taking its answer, first
    // (the one quiet longest), else the one still delivering its request that has been quiet
    // longest, whatever it sent. At the bytes' bound only a request or an answer not taken holds
    // bytes that giving way frees: the quietest of those that hold some, answers first.
    // Connections with the handler, or taking their answer, never give way.
    std::optional<quint64> givingWay() const;
    std::vector<quint64> inPhase(Connection::Phase phase) const;
    // Those whose deadline has come by `now`.
    std::vector<quint64> expired(Connection::Clock::time_point now) const;

    // Makes the timer due no later than the connection's deadline; nothing without one.
    void armDeadlineTimer(const Connection &connection);
    // The same for every connection.
    void armDeadlineTimers();

private:
    const Bounds m_bounds;
    std::unordered_map<quint64, std::unique_ptr<Connection>> m_connections;
    quint64 m_nextSerial = 1;
    QTimer m_deadlineTimer;
    Connection::Clock::time_point m_deadlineTimerDue;
};
