/*
 * Starts the application as a child process with a temporary home, its own socket path in that
 * home and the system root of `m_root`, then waits until a ping on that socket gets an answer.
 * Tests then talk to it either directly, with `send` writing one request line per fresh socket
 * connection, or through `runShell`, which runs a bash script with the same socket and root
 * variables and a PATH that reaches the application's helper tool and python. `start` must succeed
 * before `send` or `runShell` can reach anything. `quit` ends the process with SIGTERM and counts
 * only a clean zero exit as success, and the destructor kills whatever is still running.
 */
#include "RunningApplication.h"

#include "support/ProgramStart.h"
#include "support/TestBounds.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <csignal>

#include <sys/prctl.h>
#include <sys/types.h>

namespace {

// The folder of the python3 a person's PATH runs, found once. A version manager's python3 is a
// script that chooses the interpreter again at every call, with dozens of processes of its own:
// seconds a call on two busy cores, which would make every python example wait on it. The
// examples run the interpreter it chooses; empty when there is none.
QString pythonFolder()
{
    // The static lambda runs once per process: the first caller waits for python3, and later
    // callers reuse the result, including an empty one.
    static const QString folder = [] {
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"), QStringLiteral("import sys; print(sys.executable)")});
        // A failed start, a crash, a non-zero exit or no end within the bound all give an empty
        // folder, which leaves PATH as the person has it.
        if (!python.waitForFinished(QuillstemTest::hangBoundMs(90000))
            || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
            return QString();
        // The trimmed output drops print's line feed: "/usr/bin/python3\n" becomes the file
        // "/usr/bin/python3", whose folder "/usr/bin" is what is returned.
        const QFileInfo interpreter(
                QString::fromLocal8Bit(python.readAllStandardOutput().trimmed()));
        return interpreter.isExecutable() ? interpreter.absolutePath() : QString();
    }();
    return folder;
}

} // namespace

RunningApplication::~RunningApplication()
{
    // After a successful `quit` the state is NotRunning and nothing happens; otherwise the wait
    // after the kill keeps the process from outliving this object.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QByteArray RunningApplication::requestLine(const QString &command, const QJsonObject &fields)
{
    // The fixed keys are inserted after `fields`, so a field with the same name is replaced by
    // them; every call makes a fresh `id` and `invocationID`.
    QJsonObject request = fields;
    request.insert(QStringLiteral("protocolVersion"), 4);
    request.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    request.insert(QStringLiteral("invocationID"),
                   QUuid::createUuid().toString(QUuid::WithoutBraces));
    request.insert(QStringLiteral("command"), command);
    request.insert(QStringLiteral("launchArguments"), QJsonArray());
    request.insert(QStringLiteral("environment"), QJsonObject());
    // Compact output keeps the whole request on one line, and the line feed ends it.
    return QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray RunningApplication::pingLine()
{
    return requestLine(QStringLiteral("ping"));
}

QString RunningApplication::missingTools(const QStringList &tools)
{
    QStringList missing;
    for (const QString &tool : tools) {
        // findExecutable searches PATH: for {bash, jq} with only jq absent, the result is "jq
        // missing: scripts/install-packages installs them".
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing.append(tool);
    }
    if (missing.isEmpty())
        return {};
    return missing.join(QStringLiteral(", "))
            + QStringLiteral(" missing: scripts/install-packages installs them");
}

std::expected<void, QString> RunningApplication::start()
{
    if (!m_root.isValid())
        return std::unexpected(m_root.error());
    if (!m_home.isValid())
        return std::unexpected(QStringLiteral("no temporary home folder"));
    // The rest of the environment is inherited, but HOME and the XDG folders point into the
    // temporary home, so the application's settings and data stay out of the person's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       m_home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), socketPath());
    environment.insert(QStringLiteral("QUILLSTEM_SYSTEM_ROOT"), m_root.path());
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(QStringLiteral(QUILLSTEM_APP_PATH));
    m_process.setArguments({QStringLiteral("--quillstem-cli-launch")});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies (a crash, CTest's timeout) must not leave the application running.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    if (!m_process.waitForStarted())
        return std::unexpected(QStringLiteral("quillstem did not start: ")
                               + ProgramStart::failure(m_process));
    // qWaitFor keeps processing events and retries until the lambda holds or the bound passes.
    // Each try is a new connection through `send`, and a process that has already ended stops the
    // wait early instead of being waited out.
    const bool answered = QTest::qWaitFor(
            [this] {
                return m_process.state() == QProcess::NotRunning || send(pingLine()).has_value();
            },
            QuillstemTest::hangBoundMs(20000));
    // This is checked before `answered`, because an ended process also made the lambda true, so
    // `answered` alone cannot tell a start from a crash.
    if (m_process.state() == QProcess::NotRunning)
        return std::unexpected(
                QStringLiteral("quillstem ended at start with %1").arg(m_process.exitCode()));
    if (!answered)
        return std::unexpected(QStringLiteral("quillstem never answered a ping"));
    return {};
}

std::expected<void, QString> RunningApplication::quit()
{
    if (m_process.state() == QProcess::NotRunning)
        return std::unexpected(QStringLiteral("quillstem had already ended"));
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(QuillstemTest::hangBoundMs(15000)))
        return std::unexpected(QStringLiteral("quillstem did not quit within 15 s"));
    // Only a normal exit with code 0 succeeds; a crash or a non-zero code after SIGTERM is
    // reported with the exit code.
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
        return std::unexpected(QStringLiteral("quillstem quit with %1").arg(m_process.exitCode()));
    return {};
}

std::optional<QByteArray> RunningApplication::send(const QByteArray &line) const
{
    // The application is a process of its own: blocking here lets it answer all the same.
    QLocalSocket socket;
    // There is one connection per call, so each request line gets its own answer and no state is
    // kept between calls.
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(QuillstemTest::hangBoundMs(2000)))
        return std::nullopt;
    socket.write(line);
    if (!socket.waitForBytesWritten(QuillstemTest::hangBoundMs(5000)))
        return std::nullopt;
    QByteArray reply;
    // Reading goes on until the application closes the connection, or 30 s pass with nothing new,
    // so a whole answer relies on the application closing after it answers.
    while (socket.state() == QLocalSocket::ConnectedState
           && socket.waitForReadyRead(QuillstemTest::hangBoundMs(30000)))
        reply += socket.readAll();
    // This picks up bytes that arrived together with the disconnect, after the loop's last wait.
    reply += socket.readAll();
    // No bytes is treated like no connection; the ping loop in `start` relies on this to keep
    // trying.
    if (reply.isEmpty())
        return std::nullopt;
    return reply;
}

std::expected<QByteArray, QString> RunningApplication::runShell(
        const QString &script, const QString &workingDirectory) const
{
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), socketPath());
    environment.insert(QStringLiteral("QUILLSTEM_SYSTEM_ROOT"), m_root.path());
    // The command-line tool inside the application, as a person's PATH would find it.
    const QString helpers = QFileInfo(QStringLiteral(QUILLSTEM_APP_PATH))
                                    .absoluteDir()
                                    .absoluteFilePath(QStringLiteral("../Helpers"));
    // The helper folder comes first, then python's folder, then the inherited PATH: an application
    // at "/a/MacOS/quillstem" gives "/a/Helpers:" in front.
    QString path = QDir::cleanPath(helpers) + QLatin1Char(':');
    if (const QString python = pythonFolder(); !python.isEmpty())
        path += python + QLatin1Char(':');
    environment.insert(QStringLiteral("PATH"), path + environment.value(QStringLiteral("PATH")));
    shell.setProcessEnvironment(environment);
    // An empty folder leaves the shell in the test's own working directory.
    if (!workingDirectory.isEmpty())
        shell.setWorkingDirectory(workingDirectory);
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    if (!shell.waitForFinished(QuillstemTest::hangBoundMs(90000))) {
        // The shell is killed and reaped on a timeout, and whatever it had printed so far goes
        // into the error.
        shell.kill();
        shell.waitForFinished();
        return std::unexpected(QStringLiteral("did not finish within 90 s: ")
                               + QString::fromUtf8(shell.readAllStandardOutput()));
    }
    // On a failure the error holds the exit code and standard error; standard output is dropped.
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return std::unexpected(QStringLiteral("exit %1: %2")
                                       .arg(shell.exitCode())
                                       .arg(QString::fromUtf8(shell.readAllStandardError())));
    return shell.readAllStandardOutput();
}
