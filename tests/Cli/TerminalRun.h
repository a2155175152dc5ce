#pragma once

#include "ToolRun.h"
#include "support/ProgramStart.h"
#include "support/TestBounds.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

// The built `quillstem` tool run once with its output and errors on a pseudo-terminal, as in a
// person's terminal: what it wrote there, both streams as the terminal received them. The
// terminal is raw, so that what arrives is what the tool wrote (no carriage return added before
// each line feed).
struct TerminalRun
{
    int status = -1;
    QByteArray written;
    bool finished = false;
    // Why the tool never ran (the error and the program's file), empty when it did.
    QString notStarted;

    static TerminalRun of(const QStringList &arguments, const QProcessEnvironment &environment)
    {
        TerminalRun run;
        int master = -1;
        int slave = -1;
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
            run.notStarted
                    = QStringLiteral("openpty: ") + QString::fromLocal8Bit(std::strerror(errno));
            return run;
        }
        const auto take = [&run, master] {
            char buffer[4096];
            pollfd ready{master, POLLIN, 0};
            while (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN)) {
                const ssize_t count = ::read(master, buffer, sizeof buffer);
                if (count <= 0)
                    break;
                run.written.append(buffer, count);
            }
        };
        QSocketNotifier readable(master, QSocketNotifier::Read);
        QObject::connect(&readable, &QSocketNotifier::activated, take);

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProgram(ToolRun::toolPath());
        process.setArguments(arguments);
        process.setChildProcessModifier([slave] {
            ::dup2(slave, STDOUT_FILENO);
            ::dup2(slave, STDERR_FILENO);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        });
        QSignalSpy ended(&process, &QProcess::finished);
        process.start();
        run.finished = process.waitForStarted()
                && (ended.count() > 0 || ended.wait(QuillstemTest::hangBoundMs(90000)));
        if (!run.finished) {
            process.kill();
            process.waitForFinished();
        }
        if (process.error() == QProcess::FailedToStart)
            run.notStarted = ProgramStart::failure(process);
        run.status = run.notStarted.isEmpty() && process.exitStatus() == QProcess::NormalExit
                ? process.exitCode()
                : -1;
        ::close(slave);
        take();
        readable.setEnabled(false);
        ::close(master);
        return run;
    }

    // For a failing QVERIFY2.
    QByteArray describe() const
    {
        if (!notStarted.isEmpty())
            return QStringLiteral("the tool did not start: %1").arg(notStarted).toUtf8();
        return QByteArrayLiteral("exit ") + QByteArray::number(status) + "\nwritten: " + written;
    }
};
