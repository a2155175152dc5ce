#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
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

// The application of the benchmark's own build, with the stand-in toolchain laid out at `root` as
// its system root.
inline void startInRoot(QProcess &application,
                        const QString &home,
                        const QString &socketPath,
                        const QString &root)
{
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("QUILLSTEM_SYSTEM_ROOT"), root);
    start(application,
          besideBenchmarks(QStringLiteral("Quillstem.app/Contents/MacOS/quillstem")),
          home,
          socketPath,
          extra);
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

// Every process /proc lists now, with its parent and whether it has exited and only waits to be
// reaped.
struct ListedProcess
{
    pid_t pid = 0;
    pid_t parent = 0;
    bool hasExited = false;
};
inline QList<ListedProcess> listedProcesses()
{
    QList<ListedProcess> listed;
    DIR *const folder = ::opendir("/proc");
    if (!folder)
        return listed;
    while (const dirent *entry = ::readdir(folder)) {
        bool isNumber = false;
        const pid_t pid = pid_t(QByteArrayView(entry->d_name).toLongLong(&isNumber));
        if (!isNumber || pid <= 0)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // State and parent, right after the command name, which may hold spaces and parentheses.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2)
            continue;
        listed.append({pid, pid_t(fields.at(1).toLongLong()), fields.at(0) == "Z"});
    }
    ::closedir(folder);
    return listed;
}

// How many children of the process have exited and are not reaped yet.
inline int zombieChildren(qint64 pid)
{
    const QList<ListedProcess> listed = listedProcesses();
    return int(std::count_if(listed.cbegin(), listed.cend(), [pid](const ListedProcess &process) {
        return process.parent == pid && process.hasExited;
    }));
}

// From now on what the application leaves running when it ends comes to the benchmark rather
// than to init, so that endWhatItLeft() finds it.
inline bool adoptWhatItLeaves()
{
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

// Kills and reaps every process below the benchmark: call it once the application has been
// stopped and every QProcess of the benchmark has finished. A killed process's children come to
// the benchmark in turn, so it goes on until none is left.
inline void endWhatItLeft()
{
    using namespace std::chrono_literals;
    const pid_t own = ::getpid();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        const QList<ListedProcess> listed = listedProcesses();
        QList<pid_t> below;
        for (const ListedProcess &process : listed) {
            if (process.parent == own)
                below.append(process.pid);
        }
        if (below.isEmpty() || std::chrono::steady_clock::now() > deadline)
            return;
        for (qsizetype index = 0; index < below.size(); ++index) {
            for (const ListedProcess &process : listed) {
                if (process.parent == below.at(index) && !process.hasExited)
                    below.append(process.pid);
            }
            ::kill(below.at(index), SIGKILL);
        }
        for (const ListedProcess &process : listed) {
            if (process.parent == own)
                (void)::waitpid(process.pid, nullptr, 0);
        }
        std::this_thread::sleep_for(1ms);
    }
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
