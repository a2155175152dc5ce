#pragma once

#include "support/TestBounds.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>

#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

// The built `quillstem` tool run once as a child process. The wait spins the event loop, so a
// server in the test process answers meanwhile.
struct ToolRun
{
    int status = -1;
    QString out;
    QString err;
    bool finished = false;

    static QString toolPath() { return QStringLiteral(QUILLSTEM_TOOL_PATH); }

    // As an ordinary user ("nobody") when the test runs as root, so that file modes bind it and
    // whatever it starts.
    static constexpr bool asOrdinaryUser = true;

    // Where the tool's standard output goes: read by the test, or somewhere it cannot be written.
    enum class Output { read, full, closed, readerGone };

    static ToolRun of(const QStringList &arguments,
                      const QProcessEnvironment &environment,
                      const QString &program = toolPath(),
                      int timeoutMilliseconds = 90000,
                      bool ordinaryUser = false,
                      Output output = Output::read,
                      const QString &folder = QString())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProgram(program);
        process.setArguments(arguments);
        // The caller's own working folder, when it is not the test's.
        process.setWorkingDirectory(folder);
        process.setChildProcessModifier([ordinaryUser, output] {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            constexpr uid_t nobody = 65534;
            if (ordinaryUser && ::geteuid() == 0
                && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
                ::_exit(127);
            int ends[2] = {-1, -1};
            switch (output) {
            case Output::read:
                break;
            case Output::full:
                if (const int full = ::open("/dev/full", O_WRONLY);
                    full < 0 || ::dup2(full, STDOUT_FILENO) < 0)
                    ::_exit(127);
                break;
            case Output::closed:
                ::close(STDOUT_FILENO);
                break;
            case Output::readerGone:
                if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0)
                    ::_exit(127);
                ::close(ends[0]);
                break;
            }
        });
        QSignalSpy ended(&process, &QProcess::finished);
        process.start();
        ToolRun run;
        run.finished = process.waitForStarted()
                && (ended.count() > 0
                    || ended.wait(QuillstemTest::hangBoundMs(timeoutMilliseconds)));
        if (!run.finished) {
            process.kill();
            process.waitForFinished();
        }
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // For a failing QVERIFY2.
    QByteArray describe() const
    {
        return QStringLiteral("exit %1\nstdout: %2\nstderr: %3").arg(status).arg(out, err).toUtf8();
    }

    // Every 'quillstem …' command a text suggests, as written between its quotes.
    static QStringList suggestedCommands(const QString &text)
    {
        static const QRegularExpression quoted(QStringLiteral("'(quillstem [^']*)'"));
        QStringList commands;
        auto match = quoted.globalMatch(text);
        while (match.hasNext())
            commands.append(match.next().captured(1));
        return commands;
    }

    // A suggested command as the tool's arguments ("quillstem logs --tail 5" → logs --tail 5).
    static QStringList argumentsOf(const QString &command)
    {
        QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        words.removeFirst();
        return words;
    }

    // The first UUID in a text.
    static QString firstUuid(const QString &text)
    {
        static const QRegularExpression uuid(
                QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"),
                QRegularExpression::CaseInsensitiveOption);
        return uuid.match(text).captured(0);
    }
};
