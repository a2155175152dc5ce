#include "ChildLifetime.h"

#include "ProcessTable.h"
#include "SoftAssert.h"

#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace ChildLifetime {

namespace {

using namespace std::chrono_literals;

// What the rest of a stopped group gets between termination and the kill.
constexpr auto restOfGroupGrace = 1s;

// Groups whose leader has ended while the rest is being ended. Their number is still ours while
// a member runs; a second after the termination, the kill ends that.
QList<qint64> &endingGroups()
{
    static QList<qint64> groups;
    return groups;
}

bool hasMembers(qint64 group)
{
    return ::kill(static_cast<pid_t>(-group), 0) == 0;
}

int killGroup(qint64 group)
{
    if (!hasMembers(group))
        return 0;
    // Counted for the log only: without a readable /proc the kill goes out all the same.
    const int members = ProcessTable::groupMemberCount(group);
    ::kill(static_cast<pid_t>(-group), SIGKILL);
    return std::max(members, 1);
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
        ::setpgid(0, 0);
    });
}

bool signalGroup(qint64 leader, int signal)
{
    if (leader <= 0)
        return false;
    if (::kill(static_cast<pid_t>(-leader), signal) == 0)
        return true;
    return ::kill(static_cast<pid_t>(leader), signal) == 0;
}

void endRestOfGroup(qint64 leader)
{
    if (leader <= 0 || !hasMembers(leader) || endingGroups().contains(leader))
        return;
    ::kill(static_cast<pid_t>(-leader), SIGTERM);
    endingGroups().append(leader);
    QTimer::singleShot(restOfGroupGrace, QCoreApplication::instance(), [leader] {
        // Gone from the list when a quit killed it meanwhile: its number may be another's now.
        if (endingGroups().removeOne(leader))
            killGroup(leader);
    });
}

int killGroupsForQuit(const QList<qint64> &leaders)
{
    int killed = 0;
    for (const qint64 leader : leaders)
        killed += killGroup(leader);
    for (const qint64 group : std::exchange(endingGroups(), {}))
        killed += killGroup(group);
    return killed;
}

} // namespace ChildLifetime
