#pragma once

#include <QDateTime>

#include <optional>

namespace ProcessTable {

// When the process with this id started, in UTC, while it runs; nothing for an id that no process
// has, or whose process has exited and only waits to be reaped.
std::optional<QDateTime> startTime(qint64 processIdentifier);

// How many running processes are in the process group `group` (reaped or not yet, an exited
// process does not count); 0 when /proc cannot be read.
int groupMemberCount(qint64 group);

} // namespace ProcessTable
