#pragma once

#include <QString>

#include <functional>

// The system log: the two conditions the application reports outside its run log. Lines go to
// standard error, where the session's journal collects them.
namespace SystemLog {

using Sink = std::function<void(const QString &line)>;

void write(const QString &line);
// Sends lines elsewhere (tests read them); returns the sink it replaced. An empty sink restores
// standard error.
Sink setSink(Sink sink);

} // namespace SystemLog
