#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>
#include <optional>

#include <unistd.h>

// The application as a benchmark starts it: a child process with a home folder of its own,
// offscreen, answering on the given socket. `extra` adds variables (a system root, say). Started
// as the command-line tool starts it unless `arguments` say otherwise: without
// "--quillstem-cli-launch" a first launch opens the welcome walkthrough.
namespace SandboxedApplication {

// A file of the build the benchmark belongs to, from the build folder.
inline QString besideBenchmarks(const QString &relative)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1String("/../")
                           + relative);
}

inline void start(QProcess &application,
                  const QString &program,
                  const QString &home,
                  const QString &socketPath,
                  const QProcessEnvironment &extra = {},
                  const QStringList &arguments = {QStringLiteral("--quillstem-cli-launch")})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), socketPath);
    environment.insert(extra);
    application.setProcessEnvironment(environment);
    application.setProgram(program);
    application.setArguments(arguments);
    application.setStandardOutputFile(QProcess::nullDevice());
    application.setStandardErrorFile(QProcess::nullDevice());
    application.start();
}

// Quits it as the system would, and makes sure it is gone.
inline void stop(QProcess &application)
{
    if (application.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(application.processId()), SIGTERM);
    if (!application.waitForFinished(10000)) {
        application.kill();
        application.waitForFinished();
    }
}

// What the process holds in memory now, in MiB.
inline std::optional<double> residentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    }
    return std::nullopt;
}

// User and system CPU time the process has used so far, all its threads, in seconds.
inline std::optional<double> cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces and parentheses: the fields start after the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields of the line, 12th and 13th after the name.
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
}

// Context switches of all the process's threads so far, voluntary and not.
inline qint64 contextSwitches(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.contains("ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

} // namespace SandboxedApplication
