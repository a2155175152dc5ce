#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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
    if (fields.size() < 2)
        return std::nullopt;
    const QByteArray state = fields.at(0);
    return Entry{fields.at(1).toLongLong(),
                 QString::fromUtf8(text.mid(open + 1, close - open - 1)),
                 state != "Z" && state != "X",
                 state == "T"};
}

// Every running process below `ancestor`, children before grandchildren.
inline QList<qint64> descendants(qint64 ancestor)
{
    QHash<qint64, QList<qint64>> children;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : pids) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok)
            continue;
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
