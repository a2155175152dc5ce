#pragma once

// Whether the process was asked to terminate (SIGINT, SIGTERM). The main thread learns of it
// through the event loop; a wait that runs before the loop turns, or instead of it (taking a lock
// at start-up), asks here between its tries, so that no wait outlasts the request.
namespace TerminationRequest {

// Async-signal-safe: called from the signal handler.
void note() noexcept;
bool isNoted() noexcept;

} // namespace TerminationRequest
