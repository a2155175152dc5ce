#include "ChildLifetime.h"

#include "ChildGroup.h"
#include "OrphanReaper.h"
#include "SoftAssert.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace ChildLifetime {

namespace {

// Groups being ended behind a child asked to stop, until their kill.
QList<std::shared_ptr<ChildGroup>> &endingGroups()
{
    static QList<std::shared_ptr<ChildGroup>> groups;
    return groups;
}

} // namespace

void endWithApplication(QProcess &process)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!QS_CHECK(application && QThread::currentThread() == application->thread()))
        return;
    // Before the child exists: what it leaves behind comes to us.
    OrphanReaper::adoptOrphans();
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
}

void endGroup(const std::shared_ptr<ChildGroup> &group, std::chrono::milliseconds grace)
{
    // Nothing to follow once the termination reached nobody.
    if (!group || endingGroups().contains(group) || group->terminate() == 0)
        return;
    endingGroups().append(group);
    QTimer::singleShot(grace, QCoreApplication::instance(), [group] {
        // Gone from the list when a quit killed it meanwhile.
        if (endingGroups().removeOne(group))
            group->signal(SIGKILL);
    });
}

int killGroupsForQuit()
{
    // Kept until counted: the groups being ended may have no other owner.
    const QList<std::shared_ptr<ChildGroup>> ending = std::exchange(endingGroups(), {});
    int killed = 0;
    for (ChildGroup *group : ChildGroup::ofThisThread())
        killed += group->signal(SIGKILL);
    return killed;
}

} // namespace ChildLifetime
