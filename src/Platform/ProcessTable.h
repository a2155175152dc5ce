#pragma once

#include <QDateTime>
#include <QList>

#include <optional>

namespace ProcessTable {

// When the process with this id started, in UTC, while it runs; nothing for an id that no process
// has, or whose process has exited and only waits to be reaped.
std::optional<QDateTime> startTime(qint64 processIdentifier);

// What /proc says of a process now, an exited one not yet reaped included.
struct Status
{
    qint64 parent = 0;
    qint64 group = 0;
    qint64 session = 0;
    // Clock ticks from boot to the process's start: with the id, who the process is.
    qint64 startTicks = 0;
    bool hasExited = false;
};
std::optional<Status> status(qint64 processIdentifier);

// The running processes in the process group `group` (an exited process does not count, reaped
// or not yet); none when /proc cannot be read.
QList<qint64> groupMembers(qint64 group);

// How many running processes are in the process group `group`.
int groupMemberCount(qint64 group);

// The children of this process, exited ones not yet reaped included, from the lists of its own
// threads: what it costs depends on this process alone, not on how many processes the machine
// runs.
QList<qint64> ownChildren();

// How often the whole table was read, by any thread: for the tests that count what an operation
// costs.
int wholeTableReads();

} // namespace ProcessTable
