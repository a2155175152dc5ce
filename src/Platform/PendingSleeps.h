#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

// The fixed waits of this thread's runs (a launch's window for an early failure, the polls while
// a launch or a Mac app is watched, a stop's second before the termination), which a quit wakes
// all at once: a task that waits on one of them then goes on to its end while the event loop still
// turns, instead of being left suspended when the loop stops before its timer fires. How soon that
// happens must not depend on how fast the machine is.
namespace PendingSleeps {

// Lasts `duration` on a precise timer of the event loop, unless a quit wakes it first.
QCoro::Task<> sleep(std::chrono::milliseconds duration);

// For quitting: every sleep of this thread ends at the next turn of the event loop, and so does
// every sleep begun from now on. A turn, not at once: a loop that polls until something ends
// still lets the event loop deliver that end.
void wakeAll();

// Sleeps begun from now on last as asked again: for a test that wakes them as a quit does and
// goes on.
void stopWaking();

} // namespace PendingSleeps
