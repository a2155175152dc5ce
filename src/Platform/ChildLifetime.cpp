#include "ChildLifetime.h"

#include "ChildGroup.h"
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
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([parent] {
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

int killGroupsForQuit(const QList<ChildGroup *> &groups)
{
    int killed = 0;
    for (ChildGroup *group : groups)
        killed += group->signal(SIGKILL);
    for (const std::shared_ptr<ChildGroup> &group : std::exchange(endingGroups(), {}))
        killed += group->signal(SIGKILL);
    return killed;
}

} // namespace ChildLifetime
