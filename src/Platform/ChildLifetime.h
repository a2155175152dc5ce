#pragma once

class QProcess;

namespace ChildLifetime {

// Makes a child that `process` starts from now on end with the application: the kernel sends it
// SIGKILL once the thread that started it is gone, so a crash or a SIGKILL of Quillstem leaves no
// build, launch tool or launched app behind. That thread must live as long as the application:
// the main thread. Started from any other thread, the child is started without the tie (a
// soft-asserted mistake) rather than ended early when that thread goes.
void endWithApplication(QProcess &process);

} // namespace ChildLifetime
