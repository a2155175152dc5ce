#include "ProcessTable.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>

namespace {

// Only ever a file of /proc: the kernel's own, which no user or program can replace by a pipe or
// a link, answered at once and a few hundred bytes long. Read to the end rather than by size:
// files under /proc report a size of 0.
QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The moment the machine booted, from "btime" in /proc/stat.
std::optional<qint64> bootSeconds()
{
    const QList<QByteArray> lines = readProcFile(QStringLiteral("/proc/stat")).split('\n');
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

} // namespace

namespace ProcessTable {

std::optional<QDateTime> startTime(qint64 processIdentifier)
{
    if (processIdentifier <= 0)
        return std::nullopt;
    const QByteArray stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(processIdentifier));
    // The command name in parentheses may hold spaces and parentheses: the fields that follow
    // start after the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Field 3 (state) is the first here, field 22 (start time in clock ticks since boot) the 20th.
    if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X")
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

} // namespace ProcessTable
