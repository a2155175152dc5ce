#pragma once

// How the process hands memory back to the system. A log of twenty million characters and the
// buffers that write, read or answer it are the only large allocations; once one is freed its
// memory must leave the process, or the resident size keeps every run's peak.
namespace ProcessMemory {

// The smallest buffer mapped on its own once mapLargeBuffersAlone() ran: a log's text and the
// buffers that hold all of it are far larger; the configuration list of ten thousand is smaller.
// A mapped buffer grows by moving its mapping, never by copying, and its pages take memory only
// once written.
inline constexpr int largeBufferSize = 8 * 1024 * 1024;

// From now on large buffers (8 MB and more) are mapped from the system and unmapped when freed.
// The C library otherwise raises that threshold each time such a buffer is freed, after which
// buffers of up to 32 MB come from heaps that only shrink from the top. Called first thing in
// main().
void mapLargeBuffersAlone();

// Returns the free pages held in every heap to the system. It walks the heaps: call it after
// large work, off the main thread.
void releaseFreePages();

} // namespace ProcessMemory
