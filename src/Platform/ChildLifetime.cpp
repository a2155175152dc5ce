#include "ChildLifetime.h"

#include "ChildGroup.h"
#include "ChildReaper.h"
#include "SoftAssert.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace ChildLifetime {

void start(QProcess &process, QIODevice::OpenMode mode)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!QS_CHECK(application && QThread::currentThread() == application->thread())) {
        process.start(mode);
        return;
    }
    ChildReaper *const reaper = ChildReaper::instance();
    QS_SOFT_ASSERT(reaper != nullptr);
    // Before the child exists: what it leaves behind comes to us.
    if (reaper)
        reaper->adoptOrphans();
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([parent] {
        // Whatever mask Quillstem was started with is not the business of what it starts: a
        // blocked SIGINT or SIGTERM would make every stop wait for its SIGKILL.
        sigset_t nothing;
        sigemptyset(&nothing);
        ::sigprocmask(SIG_SETMASK, &nothing, nullptr);
        // A child that ignored termination would outlive Quillstem: it is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The application may have died before the tie was made: then nobody would send it.
        if (::getppid() != parent)
            ::raise(SIGKILL);
        ::setsid();
    });
    process.start(mode);
    // Before this thread reaps anything: the child is QProcess's to wait for.
    if (reaper)
        reaper->started(process);
}

void endGroup(const std::shared_ptr<ChildGroup> &group, std::chrono::milliseconds grace)
{
    if (ChildReaper *const reaper = ChildReaper::instance())
        reaper->endGroup(group, grace);
    else if (group)
        group->signal(SIGKILL);
}

int killGroupsForQuit()
{
    ChildReaper *const reaper = ChildReaper::instance();
    return reaper ? reaper->killGroupsForQuit() : 0;
}

void resumeAfterQuit()
{
    if (ChildReaper *const reaper = ChildReaper::instance())
        reaper->resumeAfterQuit();
}

} // namespace ChildLifetime
