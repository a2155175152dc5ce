#pragma once

#include "Commands/QuillstemCommandName.h"
#include "Commands/QuillstemCommandRequest.h"
#include "SocketRoundTrip.h"
#include "support/CoroutineTest.h"
#include "support/RunningProcesses.h"
#include "support/TestBounds.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The `quillstem` executable itself, started offscreen with `home` as its home folder.
namespace ApplicationProcess {

// The application as a row holds it. However the row leaves, passed or failed, everything the
// application started is killed while it still runs, and so still adopts what its children leave;
// only then does QProcess kill the application itself. A build's helpers that ignore SIGINT and
// SIGTERM would otherwise come to the test when the application dies and run on into the rows
// after.
class Process final : public QProcess
{
public:
    ~Process() override
    {
        if (state() != QProcess::NotRunning)
            RunningProcesses::killBelow(processId());
    }
};

// What it runs with: `home` as its home folder, offscreen, answering on `socketPath`. Its data
// folder is in the home unless one is given.
inline QProcessEnvironment environment(const QString &home,
                                       const QString &socketPath,
                                       const QString &systemRoot = {},
                                       const QString &dataFolder = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       dataFolder.isEmpty() ? home + QStringLiteral("/.local/share") : dataFolder);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), socketPath);
    if (!systemRoot.isEmpty())
        environment.insert(QStringLiteral("QUILLSTEM_SYSTEM_ROOT"), systemRoot);
    return environment;
}

// Starts it with these arguments (as the command-line tool starts it unless they say otherwise);
// false when it did not start.
inline bool start(QProcess &application,
                  const QProcessEnvironment &environment,
                  const QStringList &arguments = {QStringLiteral("--quillstem-cli-launch")})
{
    application.setProcessEnvironment(environment);
    application.setProgram(QStringLiteral(QUILLSTEM_APP_PATH));
    application.setArguments(arguments);
    application.start();
    return application.waitForStarted();
}

// Starts it with this environment, answering on `socketPath`; false when it never answered a
// ping.
inline bool launchWith(QProcess &application,
                       const QProcessEnvironment &environment,
                       const QString &socketPath)
{
    if (!start(application, environment))
        return false;
    const QuillstemCommandRequest ping
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    return QuillstemTest::waitUntil([&] {
        return QFileInfo::exists(socketPath)
                && SocketRoundTrip::request(socketPath, ping).has_value();
    });
}

// Starts it answering on `socketPath`; false when it never answered a ping.
inline bool launch(QProcess &application,
                   const QString &home,
                   const QString &socketPath,
                   const QString &systemRoot = {},
                   const QString &dataFolder = {})
{
    return launchWith(
            application, environment(home, socketPath, systemRoot, dataFolder), socketPath);
}

struct Ended
{
    bool inTime = false;
    QString failure;
};

// Waits for the application to end after a quit, and says what was wrong with how it ended.
inline Ended waitForQuit(QProcess &application)
{
    if (application.state() != QProcess::NotRunning
        && !application.waitForFinished(QuillstemTest::hangBoundMs(20000)))
        return {false, QStringLiteral("still running")};
    const QByteArray said = application.readAllStandardError();
    if (application.exitStatus() != QProcess::NormalExit || application.exitCode() != 0)
        // What a sanitizer found is in its report.
        return {true,
                QStringLiteral("%1 %2; it said: %3")
                        .arg(application.exitStatus() == QProcess::CrashExit
                                     ? QStringLiteral("killed by signal")
                                     : QStringLiteral("exited with"))
                        .arg(application.exitCode())
                        .arg(QString::fromUtf8(said.right(4000)))};
    if (said.contains("had not yet ended"))
        return {true, QStringLiteral("the quit ran out of time")};
    return {true, {}};
}

} // namespace ApplicationProcess
