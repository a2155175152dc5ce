#include "ProcessTable.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> s_wholeTableReads = 0;

// Only ever a file of /proc: the kernel's own, which no user or program can replace by a pipe or
// a link, answered at once and a few hundred bytes long. Read to the end rather than by size:
// files under /proc report a size of 0. Plain system calls: a stop reads the whole table, and a
// quit under a flood of signals must not wait for it.
QByteArray readProcFile(const char *path)
{
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    QByteArray contents;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        contents.append(buffer, count);
    }
    ::close(descriptor);
    return contents;
}

QByteArray statPath(qint64 processIdentifier)
{
    return "/proc/" + QByteArray::number(processIdentifier) + "/stat";
}

// The moment the machine booted, from "btime" in /proc/stat.
std::optional<qint64> bootSeconds()
{
    const QList<QByteArray> lines = readProcFile("/proc/stat").split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("btime "))
            continue;
        bool ok = false;
        const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
        if (ok)
            return seconds;
    }
    return std::nullopt;
}

// The fields of /proc/<pid>/stat after the command name, from the state (field 3) on.
QList<QByteArray> statFields(qint64 processIdentifier)
{
    if (processIdentifier <= 0)
        return {};
    const QByteArray stat = readProcFile(statPath(processIdentifier).constData());
    // The command name in parentheses may hold spaces and parentheses: the fields that follow
    // start after the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    return stat.mid(close + 2).split(' ');
}

bool hasExited(const QList<QByteArray> &fields)
{
    return fields.at(0) == "Z" || fields.at(0) == "X";
}

// The same while the process runs; none for one that has exited and only waits to be reaped.
QList<QByteArray> runningStatFields(qint64 processIdentifier)
{
    QList<QByteArray> fields = statFields(processIdentifier);
    if (fields.isEmpty() || hasExited(fields))
        return {};
    return fields;
}

// The process ids /proc lists.
QList<qint64> listedProcesses()
{
    ++s_wholeTableReads;
    QList<qint64> listed;
    DIR *const folder = ::opendir("/proc");
    if (!folder)
        return listed;
    while (const dirent *entry = ::readdir(folder)) {
        bool isNumber = false;
        const qint64 processIdentifier = QByteArrayView(entry->d_name).toLongLong(&isNumber);
        if (isNumber && processIdentifier > 0)
            listed.append(processIdentifier);
    }
    ::closedir(folder);
    return listed;
}

} // namespace

namespace ProcessTable {

std::optional<QDateTime> startTime(qint64 processIdentifier)
{
    if (processIdentifier <= 0)
        return std::nullopt;
    const QList<QByteArray> fields = runningStatFields(processIdentifier);
    // Field 3 (state) is the first here, field 22 (start time in clock ticks since boot) the 20th.
    if (fields.size() < 20)
        return std::nullopt;
    bool ok = false;
    const qint64 ticks = fields.at(19).toLongLong(&ok);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    const std::optional<qint64> booted = bootSeconds();
    if (!ok || ticksPerSecond <= 0 || !booted)
        return std::nullopt;
    const qint64 milliseconds = *booted * 1000 + ticks * 1000 / ticksPerSecond;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

std::optional<Status> status(qint64 processIdentifier)
{
    const QList<QByteArray> fields = statFields(processIdentifier);
    // Fields 4 to 6 (parent, group, session) are the second to fourth here, field 22 (start
    // time) the 20th.
    if (fields.size() < 20)
        return std::nullopt;
    bool parsed[4] = {};
    Status status{fields.at(1).toLongLong(&parsed[0]),
                  fields.at(2).toLongLong(&parsed[1]),
                  fields.at(3).toLongLong(&parsed[2]),
                  fields.at(19).toLongLong(&parsed[3]),
                  hasExited(fields)};
    if (!std::ranges::all_of(parsed, [](bool ok) { return ok; }))
        return std::nullopt;
    return status;
}

QList<qint64> groupMembers(qint64 group)
{
    QList<qint64> members;
    if (group <= 0)
        return members;
    const QList<qint64> listed = listedProcesses();
    for (const qint64 processIdentifier : listed) {
        // Field 5 (the process group) is the third here.
        const QList<QByteArray> fields = runningStatFields(processIdentifier);
        if (fields.size() > 2 && fields.at(2).toLongLong() == group)
            members.append(processIdentifier);
    }
    return members;
}

int groupMemberCount(qint64 group)
{
    return int(groupMembers(group).size());
}

QList<qint64> ownChildren()
{
    QList<qint64> found;
    DIR *const threads = ::opendir("/proc/self/task");
    if (!threads)
        return found;
    while (const dirent *entry = ::readdir(threads)) {
        if (entry->d_name[0] == '.')
            continue;
        // A process that ended has its orphans handed to one of our threads, whichever still runs.
        const QByteArray list = readProcFile(
                (QByteArrayLiteral("/proc/self/task/") + entry->d_name + "/children").constData());
        for (const QByteArray &word : list.split(' ')) {
            bool isNumber = false;
            const qint64 processIdentifier = word.trimmed().toLongLong(&isNumber);
            if (isNumber && processIdentifier > 0)
                found.append(processIdentifier);
        }
    }
    ::closedir(threads);
    return found;
}

int wholeTableReads()
{
    return s_wholeTableReads.load();
}

} // namespace ProcessTable
