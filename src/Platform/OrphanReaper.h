#pragma once

#include <QtGlobal>

// Quillstem adopts what the processes it started leave behind: a process whose parent has ended
// becomes Quillstem's child (Quillstem is the subreaper of everything below it) rather than
// init's, so its id, and with it the number of the process group it is in, cannot be taken by
// another program until Quillstem reaps it. That is what lets a group be signalled by its number
// after its leader has gone (ChildGroup), and so reach what its members fork while it is ended.
//
// Adopted processes are reaped here, by id, once they have exited; never a child that QProcess
// waits for: every such child leads a session of its own (ChildLifetime) or shares Quillstem's,
// and an adopted one does neither, unless it made a session of its own: that one is left to the
// quit. An exited one in a held group that still has running members stays unreaped, so that
// the group's number stays Quillstem's while those members are ended.
//
// Main thread only.
namespace OrphanReaper {

// Once, from the main thread, before the first child starts; later calls do nothing.
void adoptOrphans();

// While a group is held (as often as it was held, less the releases), its exited members are
// reaped only once none of its members runs any more.
void hold(qint64 group);
void release(qint64 group);

// Reaps the adopted processes that may be reaped now. On every SIGCHLD, and when a group is
// released.
void reap();

} // namespace OrphanReaper
