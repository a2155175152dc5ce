#include "ChildLifetime.h"

#include "SoftAssert.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace ChildLifetime {

void endWithApplication(QProcess &process)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!QS_CHECK(application && QThread::currentThread() == application->thread()))
        return;
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([parent] {
        // A child that ignored termination would outlive Quillstem: it is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The application may have died before the tie was made: then nobody would send it.
        if (::getppid() != parent)
            ::raise(SIGKILL);
    });
}

} // namespace ChildLifetime
