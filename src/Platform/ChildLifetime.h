#pragma once

#include <QtGlobal>

class QProcess;

namespace ChildLifetime {

// Makes a child that `process` starts from now on end with the application: the kernel sends it
// SIGKILL once the thread that started it is gone, so a crash or a SIGKILL of Quillstem leaves no
// build, launch tool or launched app behind. That thread must live as long as the application:
// the main thread. Started from any other thread, the child is started without the tie (a
// soft-asserted mistake) rather than ended early when that thread goes.
//
// The child also leads a process group of its own, which whatever it starts joins: a stop sent
// to the group (signalGroup) reaches a build script's helpers and compilers too, and a terminal's
// Ctrl-C reaches Quillstem alone, which then stops its children as a quit does.
void endWithApplication(QProcess &process);

// Sends `signal` to the group that the child `leader` leads. Only while the leader is not yet
// reaped (QProcess still reports it running) is the group certainly ours; a leader that could
// not make its group is signalled alone.
bool signalGroup(qint64 leader, int signal);

// The leader of a group asked to stop has ended, and what it started may not have: the rest of
// the group is terminated now and killed after a second. Nothing when the group is empty.
void endRestOfGroup(qint64 leader);

// For quitting: kills every group still being ended by endRestOfGroup() at once, and the groups
// of these leaders (not yet reaped); how many processes were killed.
int killGroupsForQuit(const QList<qint64> &leaders);

} // namespace ChildLifetime
