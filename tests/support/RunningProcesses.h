#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <csignal>
#include <optional>

#include <sys/syscall.h>
#include <unistd.h>

// What runs on this machine, read from /proc: enough to follow a process's whole family after it
// is gone. A process that has exited and only waits to be reaped does not run.
namespace RunningProcesses {

struct Entry
{
    qint64 parent = 0;
    QString name;
    bool isRunning = false;
    // Stopped by a signal (SIGSTOP, or the terminal's SIGTTIN and SIGTTOU).
    bool isStopped = false;
    // When it started, in clock ticks after the machine's start: a later process that takes the
    // number has another.
    quint64 started = 0;
};

inline std::optional<Entry> entry(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    constexpr qsizetype startTime = 19;
    if (fields.size() <= startTime)
        return std::nullopt;
    const QByteArray state = fields.at(0);
    return Entry{fields.at(1).toLongLong(),
                 QString::fromUtf8(text.mid(open + 1, close - open - 1)),
                 state != "Z" && state != "X",
                 state == "T",
                 fields.at(startTime).toULongLong()};
}

// Every process /proc lists, exited ones not yet reaped included.
inline QList<qint64> listed()
{
    QList<qint64> listed;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : names) {
        bool ok = false;
        if (const qint64 pid = name.toLongLong(&ok); ok)
            listed.append(pid);
    }
    return listed;
}

// The children of `parent` that have exited and wait to be reaped.
inline QList<qint64> zombiesOf(qint64 parent)
{
    QList<qint64> zombies;
    for (const qint64 pid : listed()) {
        if (const auto found = entry(pid); found && found->parent == parent && !found->isRunning)
            zombies.append(pid);
    }
    return zombies;
}

// Every running process below `ancestor`, children before grandchildren.
inline QList<qint64> descendants(qint64 ancestor)
{
    QHash<qint64, QList<qint64>> children;
    for (const qint64 pid : listed()) {
        if (const auto found = entry(pid); found && found->isRunning)
            children[found->parent].append(pid);
    }
    QList<qint64> family = children.value(ancestor);
    for (qsizetype index = 0; index < family.size(); ++index)
        family += children.value(family.at(index));
    return family;
}

inline QList<qint64> anyRunning(const QList<qint64> &pids)
{
    QList<qint64> running;
    for (const qint64 pid : pids) {
        if (const auto found = entry(pid); found && found->isRunning)
            running.append(pid);
    }
    return running;
}

// Processes followed by the numbers they wrote down, each told apart from a later one that takes
// its number by when it started: on a busy machine the number of one that ended is soon another
// program's. A process is known by the first look that finds it running.
class Followed
{
public:
    // Of `pids`, those still running as the process first found by that number.
    QList<qint64> running(const QList<qint64> &pids)
    {
        QList<qint64> running;
        for (const qint64 pid : pids) {
            const auto found = entry(pid);
            const auto known = m_started.constFind(pid);
            if (!found || !found->isRunning) {
                // Ended: a process found by that number later is another.
                if (known == m_started.cend())
                    m_started.insert(pid, 0);
                continue;
            }
            if (known == m_started.cend())
                m_started.insert(pid, found->started);
            else if (*known != found->started)
                continue;
            running.append(pid);
        }
        return running;
    }

private:
    QHash<qint64, quint64> m_started;
};

// Kills the process by identity: a pidfd names that one process, never one that took its number.
inline void kill(qint64 pid)
{
    const int pidfd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0U));
    if (pidfd < 0)
        return;
    (void)::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0U);
    ::close(pidfd);
}

// Kills every process below `ancestor`, each by identity, until
// none runs or `bound` has passed. While `ancestor` runs and adopts what its children leave, as
// the application does, whatever a killed process leaves comes below it and is killed in turn.
inline void killBelow(qint64 ancestor, std::chrono::milliseconds bound = std::chrono::seconds(5))
{
    const QDeadlineTimer deadline(bound);
    for (QList<qint64> below = descendants(ancestor); !below.isEmpty() && !deadline.hasExpired();
         below = descendants(ancestor)) {
        for (const qint64 pid : std::as_const(below))
            kill(pid);
        // A killed process takes a moment to exit, and its children a moment to come up a level.
        QThread::msleep(5);
    }
}

// The program `pid` runs, as the kernel names it; empty once it has gone. A child a shell forks
// runs the shell until it has set itself up (how it treats signals, its descriptors) and starts
// its own program: only then is it the helper the shell was asked for.
inline QString program(qint64 pid)
{
    char target[4096];
    const QByteArray link = QStringLiteral("/proc/%1/exe").arg(pid).toLocal8Bit();
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    return length > 0 ? QString::fromLocal8Bit(target, length) : QString();
}

// The processes with the program each runs, for a failure's message.
inline QString describePrograms(const QList<qint64> &pids)
{
    QStringList parts;
    for (const qint64 pid : pids) {
        const auto found = entry(pid);
        const QString runs = program(pid);
        parts << QStringLiteral("%1 (%2, %3)")
                         .arg(pid)
                         .arg(found ? found->name : QStringLiteral("gone"),
                              runs.isEmpty() ? QStringLiteral("no program") : runs);
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1String(", "));
}

inline QString describe(const QList<qint64> &pids)
{
    QStringList parts;
    for (const qint64 pid : pids) {
        const auto found = entry(pid);
        parts << QStringLiteral("%1 (%2)").arg(pid).arg(found ? found->name
                                                              : QStringLiteral("gone"));
    }
    return parts.join(QLatin1String(", "));
}

} // namespace RunningProcesses
