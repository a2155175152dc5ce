#pragma once

#include "support/ProgramStart.h"
#include "support/TestBounds.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>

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
    // Why the tool never ran, empty when it did: a step of its process's set-up failed (the step
    // and its error), or the program could not be executed (the error and the program's file).
    // status is then -1.
    QString notStarted;

    static QString toolPath() { return QStringLiteral(QUILLSTEM_TOOL_PATH); }

    // What a child's failed set-up writes to the test: the step, and errno after it.
    struct SetUpFailure
    {
        char step[16];
        int error;
    };

    // In a forked child whose set-up failed at `step`: says so on `told`, with errno, and ends
    // the child. Safe after a fork.
    [[noreturn]] static void failSetUp(int told, const char *step)
    {
        SetUpFailure failure{};
        failure.error = errno;
        std::strncpy(failure.step, step, sizeof failure.step - 1);
        (void)!::write(told, &failure, sizeof failure);
        ::_exit(127);
    }

    // As an ordinary user ("nobody") when the test runs as root, so that file modes bind it and
    // whatever it starts; that user may not reach the build (BundleForAnOrdinaryUser has a copy
    // it does).
    static constexpr bool asOrdinaryUser = true;

    // Where the tool's standard output goes: read by the test, or somewhere it cannot be written.
    enum class Output { read, full, closed, readerGone };

    // The caller's working folder as the tool starts in it: there, or removed under it just
    // before (an empty folder of the caller's own).
    enum class Folder { kept, gone };

    static ToolRun of(const QStringList &arguments,
                      const QProcessEnvironment &environment,
                      const QString &program = toolPath(),
                      int timeoutMilliseconds = 90000,
                      bool ordinaryUser = false,
                      Output output = Output::read,
                      const QString &folder = QString(),
                      Folder folderAtStart = Folder::kept)
    {
        ToolRun run;
        // A child whose set-up fails says so here before it ends: with only an exit status it
        // would read as an answer of the tool.
        int setUp[2] = {-1, -1};
        if (::pipe2(setUp, O_CLOEXEC | O_NONBLOCK) != 0) {
            run.notStarted
                    = QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
            return run;
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProgram(program);
        process.setArguments(arguments);
        // The caller's own working folder, when it is not the test's.
        process.setWorkingDirectory(folder);
        const QByteArray removed
                = folderAtStart == Folder::gone ? QFile::encodeName(folder) : QByteArray();
        const int told = setUp[1];
        process.setChildProcessModifier([ordinaryUser, output, removed, told] {
            // Only calls that are safe after a fork: the test's process has threads. Qt has
            // entered the folder already.
            if (!removed.isEmpty() && ::rmdir(removed.constData()) != 0)
                failSetUp(told, "rmdir");
            constexpr uid_t nobody = 65534;
            if (ordinaryUser && ::geteuid() == 0) {
                if (::setgroups(0, nullptr) != 0)
                    failSetUp(told, "setgroups");
                if (::setgid(nobody) != 0)
                    failSetUp(told, "setgid");
                if (::setuid(nobody) != 0)
                    failSetUp(told, "setuid");
            }
            // After the change of user, which clears it.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            int ends[2] = {-1, -1};
            switch (output) {
            case Output::read:
                break;
            case Output::full:
                if (const int full = ::open("/dev/full", O_WRONLY);
                    full < 0 || ::dup2(full, STDOUT_FILENO) < 0)
                    failSetUp(told, "/dev/full");
                break;
            case Output::closed:
                ::close(STDOUT_FILENO);
                break;
            case Output::readerGone:
                if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0)
                    failSetUp(told, "pipe");
                ::close(ends[0]);
                break;
            }
        });
        QSignalSpy ended(&process, &QProcess::finished);
        process.start();
        ::close(setUp[1]);
        run.finished = process.waitForStarted()
                && (ended.count() > 0
                    || ended.wait(QuillstemTest::hangBoundMs(timeoutMilliseconds)));
        if (!run.finished) {
            process.kill();
            process.waitForFinished();
        }
        SetUpFailure failure{};
        if (::read(setUp[0], &failure, sizeof failure) == ssize_t(sizeof failure)) {
            run.notStarted = QString::fromLatin1(failure.step) + QStringLiteral(": ")
                    + QString::fromLocal8Bit(std::strerror(failure.error));
        } else if (process.error() == QProcess::FailedToStart) {
            run.notStarted = ProgramStart::failure(process);
        }
        ::close(setUp[0]);
        if (!run.notStarted.isEmpty()) {
            run.finished = false;
            return run;
        }
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // For a failing QVERIFY2.
    QByteArray describe() const
    {
        if (!notStarted.isEmpty())
            return QStringLiteral("the tool did not start: %1").arg(notStarted).toUtf8();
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
