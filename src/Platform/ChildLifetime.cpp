#include "ChildLifetime.h"

#include "SoftAssert.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

// The processes of a group, read from /proc: how many a kill ends.
int memberCount(qint64 group)
{
    int members = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : entries) {
        bool isNumber = false;
        name.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The name in parentheses may hold spaces and parentheses of its own.
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        // State, parent, group: a process that has exited and only waits to be reaped is over.
        if (fields.size() > 2 && fields.at(0) != "Z" && fields.at(0) != "X"
            && fields.at(2).toLongLong() == group)
            ++members;
    }
    return members;
}

int killGroup(qint64 group)
{
    if (!hasMembers(group))
        return 0;
    // Counted for the log only: without a readable /proc the kill goes out all the same.
    const int members = memberCount(group);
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
