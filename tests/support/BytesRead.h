#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

// What this process has read so far, by the kernel's own count ("rchar" of /proc/self/io): a
// test shows that an inspection left a large file unread by this count, without timing anything.
// -1 when the count cannot be had.
namespace BytesRead {

inline qint64 soFar()
{
    QFile counters(QStringLiteral("/proc/self/io"));
    if (!counters.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = counters.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace BytesRead
