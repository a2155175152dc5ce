#pragma once

#include <QString>

#include <cstddef>

// The file a test names (the "signalLog" knob) to learn which signals a stand-in process received,
// whichever tool or app the process answers as. Written from signal handlers.
namespace SignalLog {

void open(const QString &path);
bool isOpen();
// Async-signal-safe: one write(2), nothing else.
void write(const char *line, std::size_t length);

} // namespace SignalLog
