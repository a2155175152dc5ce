#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <csignal>
#include <optional>

// The application as a benchmark starts it: a child process with a home folder of its own,
// offscreen, answering on the given socket. `extra` adds variables (a system root, say).
namespace SandboxedApplication {

inline void start(QProcess &application,
                  const QString &program,
                  const QString &home,
                  const QString &socketPath,
                  const QProcessEnvironment &extra = {})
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
    application.setArguments({QStringLiteral("--quillstem-cli-launch")});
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

} // namespace SandboxedApplication
