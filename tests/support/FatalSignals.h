#pragma once

// A test process that dies of a signal says so in one line and takes its children with it.
//
// Qt Test's own handler prints the signal and returns to the disposition that was there before;
// for a signal that was ignored before (SIGPIPE, under some parents) the test then goes on as
// though nothing had happened, and a loop waiting for what the signal interrupted runs until the
// test's time is up.
// Ours prints "Received signal 13 (SIGPIPE) in TestClass::function(tag)", ends every process
// below the test (stopped first, so that none starts another meanwhile) and dies of the signal,
// or hands a fault back to the sanitizer's handler so that it still reports it. An abort in another
// thread (Qt Test's watchdog ending a function that hung) first prints the main thread's stack.
namespace QuillstemTest::FatalSignals {

// Once, first thing in main: installs the handler and makes the test end, as a death of that
// signal, when the process that started it goes (a wrapper killed at a timeout).
void install();

// What the line names as the class; set by the runner before each class runs.
void setCurrentClass(const char *className);

// "-nocrashhandler": Qt Test's handler would be put in place of ours by each class it runs.
inline constexpr char qtHandlerOff[] = "-nocrashhandler";

} // namespace QuillstemTest::FatalSignals
