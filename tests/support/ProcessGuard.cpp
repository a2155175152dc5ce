#include "ProcessGuard.h"

#include "Models/AgentSkillInstallation.h"
#include "Platform/AppPaths.h"
#include "Platform/LoginItemRegistration.h"
#include "Platform/UserDefaults.h"
#include "support/RunningProcesses.h"
#include "support/TestBounds.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray procFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The fields of /proc/<pid>/stat after the command name, which may itself hold spaces and
// parentheses: the state first, then the parent.
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray text = procFile(pid, "stat");
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    return text.mid(close + 2).split(' ');
}

bool descendsFrom(qint64 pid, qint64 ancestor)
{
    // Bounded: a chain of parents cannot be longer than this in any test.
    for (int step = 0; step < 64 && pid > 1; ++step) {
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() < 2)
            return false;
        pid = fields.at(1).toLongLong();
        if (pid == ancestor)
            return true;
    }
    return false;
}

// HOME in the process's environment; a process without one takes it from the password database.
// Empty when the environment cannot be read: another user's process.
QString homeOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> variables = file.readAll().split('\0');
    for (const QByteArray &variable : variables) {
        if (variable.startsWith("HOME="))
            return QDir::cleanPath(QFile::decodeName(variable.mid(5)));
    }
    return ProcessGuard::realHome();
}

// Type, inode, size and times of `path` and of every entry up to two levels below it. A folder's
// times change with every entry made, renamed or removed in it, so a new file deeper down still
// shows as a change of the folder holding it; deeper levels are not read because a developer's
// own DerivedData there can hold many thousands of files.
void record(const QString &path, int depth, QMap<QString, QString> &states)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        states.insert(path, QStringLiteral("absent"));
        return;
    }
    states.insert(path,
                  QStringLiteral("%1 %2 %3 %4.%5 %6.%7")
                          .arg(info.st_mode)
                          .arg(info.st_ino)
                          .arg(info.st_size)
                          .arg(info.st_mtim.tv_sec)
                          .arg(info.st_mtim.tv_nsec)
                          .arg(info.st_ctim.tv_sec)
                          .arg(info.st_ctim.tv_nsec));
    if (!S_ISDIR(info.st_mode) || depth >= 2)
        return;
    const QStringList entries = QDir(path).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries)
        record(path + QLatin1Char('/') + entry, depth + 1, states);
}

QMap<QString, QString> snapshotHome(const QString &home)
{
    QMap<QString, QString> states;
    if (home.isEmpty())
        return states;
    for (const QString &path : ProcessGuard::ownPaths(home))
        record(path, 0, states);
    return states;
}

// The first folder of `path` below `base`: the name our code gives its own folder there.
QString firstComponentBelow(const QString &base, const QString &path)
{
    return QDir(base).relativeFilePath(path).section(QLatin1Char('/'), 0, 0);
}

} // namespace

ProcessGuard::ProcessGuard()
    : ProcessGuard(realHome())
{ }

ProcessGuard::ProcessGuard(QString home)
    : m_home(QDir::cleanPath(std::move(home)))
{ }

QStringList ProcessGuard::ownPaths(const QString &home)
{
    // Our code names its folders below the user's data and configuration folders; taken from it,
    // so that the guard follows a rename. Where those folders are when nothing moves them is the
    // desktop's rule.
    const QString data = home + QStringLiteral("/.local/share");
    const QString config = home + QStringLiteral("/.config");
    QStringList paths{
            data + QLatin1Char('/')
                    + firstComponentBelow(
                            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                            AppPaths::standard().applicationFolder()),
            config + QLatin1Char('/')
                    + firstComponentBelow(
                            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                            UserDefaults::standardFilePath()),
            LoginItemRegistration(config, QString()).entryPath(),
    };
    for (const AgentSkillInstallationTarget target :
         {AgentSkillInstallationTarget::claude, AgentSkillInstallationTarget::chatGPT}) {
        if (const auto skill = AgentSkillInstallation::destinationURL(
                    QUrl::fromLocalFile(home), std::nullopt, target))
            paths.append(skill->toLocalFile());
    }
    return paths;
}

bool ProcessGuard::anotherQuillstemUses(const QString &home)
{
    const qint64 self = QCoreApplication::applicationPid();
    const QString wanted = QDir::cleanPath(home);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid == self)
            continue;
        // The name the system gives the process: its program's file name, the application's and
        // the command-line tool's alike.
        const QString name = QString::fromLocal8Bit(procFile(pid, "comm")).trimmed();
        if (name.compare(QLatin1String("quillstem"), Qt::CaseInsensitive) != 0)
            continue;
        if (!descendsFrom(pid, self) && homeOf(pid) == wanted)
            return true;
    }
    return false;
}

bool ProcessGuard::hasEnded(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return fields.isEmpty() || fields.constFirst() == "Z";
}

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
                const QList<QByteArray> fields = statFields(value);
                if (!fields.isEmpty() && fields.constFirst() == "Z")
                    continue;
                children.append(value);
            }
        }
    }
    return children;
}

QString ProcessGuard::realHome()
{
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return QDir::cleanPath(QString::fromLocal8Bit(entry->pw_dir));
    return {};
}

void ProcessGuard::arm()
{
    m_childrenAtStart = liveChildren();
    m_homeSnapshot = snapshotHome(m_home);
}

QString ProcessGuard::verify(int graceMilliseconds)
{
    QStringList problems;
    // A child that was told to stop may need a moment to be reaped; wait for that, not longer.
    QDeadlineTimer deadline(QuillstemTest::hangBoundMs(graceMilliseconds));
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
        // One failure stays one: what outlived this test would otherwise run on into the next,
        // slowing or confusing it.
        for (const qint64 pid : std::as_const(leaked)) {
            RunningProcesses::killBelow(pid);
            RunningProcesses::kill(pid);
        }
    }
    // A test run by hand with the real HOME writes there by design; nothing to tell then.
    if (!m_home.isEmpty() && m_home != QDir::cleanPath(qEnvironmentVariable("HOME"))) {
        const QMap<QString, QString> now = snapshotHome(m_home);
        QStringList changed;
        for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
            if (m_homeSnapshot.value(it.key()) != it.value())
                changed << it.key();
        }
        for (auto it = m_homeSnapshot.constBegin(); it != m_homeSnapshot.constEnd(); ++it) {
            if (!now.contains(it.key()))
                changed << it.key();
        }
        if (changed.size() > 5)
            changed = changed.first(5) << QStringLiteral("…");
        if (!changed.isEmpty() && anotherQuillstemUses(m_home))
            qWarning("%s changed while another Quillstem uses %s; not counted against the test",
                     qPrintable(changed.join(QLatin1String(", "))),
                     qPrintable(m_home));
        else if (!changed.isEmpty())
            problems << QStringLiteral("something was written under the real home folder %1: %2")
                                .arg(m_home, changed.join(QLatin1String(", ")));
    }
    return problems.join(QLatin1String("; "));
}
