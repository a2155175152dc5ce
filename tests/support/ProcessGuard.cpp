#include "ProcessGuard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace {

// The real home's entries and the newest modification time of the few folders a stray write
// would land in. Cheap enough for every test function.
QString snapshotHome(const QString &home)
{
    if (home.isEmpty() || !QFileInfo(home).isDir())
        return {};
    QStringList parts;
    const QStringList watched = {home,
                                 home + QStringLiteral("/.config"),
                                 home + QStringLiteral("/.local/share"),
                                 home + QStringLiteral("/.local/share/Quillstem")};
    for (const QString &folder : watched) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        const QStringList entries
                = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        parts << folder + QLatin1Char(':') + entries.join(QLatin1Char(','));
        parts << QString::number(QFileInfo(folder).lastModified().toMSecsSinceEpoch());
    }
    return parts.join(QLatin1Char('\n'));
}

} // namespace

QList<qint64> ProcessGuard::liveChildren()
{
    QList<qint64> children;
    const qint64 self = QCoreApplication::applicationPid();
    QDirIterator it(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile file(it.next() + QStringLiteral("/children"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> pids = file.readAll().simplified().split(' ');
        for (const QByteArray &pid : pids) {
            bool ok = false;
            const qint64 value = pid.toLongLong(&ok);
            if (ok && value != self && !children.contains(value)) {
                // A zombie has exited; only its reaping is pending.
                QFile stat(QStringLiteral("/proc/%1/stat").arg(value));
                if (stat.open(QIODevice::ReadOnly)) {
                    const QByteArray text = stat.readAll();
                    const qsizetype close = text.lastIndexOf(')');
                    if (close > 0 && text.mid(close + 2, 1) == "Z")
                        continue;
                }
                children.append(value);
            }
        }
    }
    return children;
}

QString ProcessGuard::realHome()
{
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return QString::fromLocal8Bit(entry->pw_dir);
    return {};
}

void ProcessGuard::arm()
{
    m_childrenAtStart = liveChildren();
    m_homeSnapshot = snapshotHome(realHome());
}

QString ProcessGuard::verify(int graceMilliseconds)
{
    QStringList problems;
    // A child that was told to stop may need a moment to be reaped; wait for that, not longer.
    QDeadlineTimer deadline(graceMilliseconds);
    QList<qint64> leaked;
    do {
        leaked.clear();
        const QList<qint64> now = liveChildren();
        for (qint64 pid : now) {
            if (!m_childrenAtStart.contains(pid))
                leaked.append(pid);
        }
        if (leaked.isEmpty())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    if (!leaked.isEmpty()) {
        QStringList pids;
        for (qint64 pid : std::as_const(leaked))
            pids << QString::number(pid);
        problems << QStringLiteral("child processes outlived the test: %1")
                            .arg(pids.join(QLatin1Char(' ')));
    }
    const QString home = realHome();
    if (home != qEnvironmentVariable("HOME") && snapshotHome(home) != m_homeSnapshot)
        problems << QStringLiteral("something was written under the real home folder %1").arg(home);
    return problems.join(QLatin1String("; "));
}
