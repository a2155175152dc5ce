#pragma once

#include <QIODevice>

#include <chrono>
#include <memory>

class ChildGroup;
class QProcess;

// How the application starts its children and ends what they leave; what it keeps of them in
// between belongs to the ChildReaper that main made.
namespace ChildLifetime {

// Starts `process` so that its child ends with the application: the kernel sends it SIGKILL once
// the thread that started it is gone, so a crash or a SIGKILL of Quillstem leaves no build, launch
// tool or launched app behind. That thread must live as long as the application: the main thread.
// Started from any other thread, the child is started without the tie (a soft-asserted mistake)
// rather than ended early when that thread goes.
//
// The child also leads a session of its own, and so a process group, which whatever it starts
// joins: a stop sent to the group (ChildGroup) reaches a build script's helpers and compilers
// too. It has no controlling terminal: a step that opens /dev/tty (a password or host-key prompt,
// stty) fails at once, as it does when Quillstem runs without a terminal, instead of being
// stopped by the kernel as a background job of Quillstem's terminal and holding its run for good.
// A terminal's Ctrl-C or hangup reaches Quillstem alone, which then stops its children as a quit
// does. The child starts with no signal blocked, whatever Quillstem was started with, and what it
// leaves behind when it ends comes to Quillstem (ChildReaper).
void start(QProcess &process, QIODevice::OpenMode mode = QIODevice::ReadWrite);

// The child asked to stop has ended, or is left behind by what asked it to stop, and what it
// started may not have: what is left of its group is terminated now and killed after `grace`,
// unless it has ended by then. Once the quit has killed, or with no reaper, it is killed at once.
void endGroup(const std::shared_ptr<ChildGroup> &group,
              std::chrono::milliseconds grace = std::chrono::seconds(1));

// For quitting: kills every group of ours, at once: the children that still run with what they
// started, what stopped children left behind, the apps the workspace opened, and releases the
// groups being ended. How many running processes were killed, each of them ours.
int killGroupsForQuit();

// Groups whose end is asked from now on get their grace again: for a test that kills as a quit
// does and goes on.
void resumeAfterQuit();

} // namespace ChildLifetime
