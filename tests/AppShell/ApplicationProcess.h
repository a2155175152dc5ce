#pragma once

#include "Commands/QuillstemCommandName.h"
#include "Commands/QuillstemCommandRequest.h"
#include "SocketRoundTrip.h"
#include "support/CoroutineTest.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// The `quillstem` executable itself, started offscreen with `home` as its home folder.
namespace ApplicationProcess {

// Starts it answering on `socketPath`; false when it never answered a ping. Its data folder is in
// the home unless one is given.
inline bool launch(QProcess &application,
                   const QString &home,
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
    application.setProcessEnvironment(environment);
    application.setProgram(QStringLiteral(QUILLSTEM_APP_PATH));
    application.setArguments({QStringLiteral("--quillstem-cli-launch")});
    application.start();
    if (!application.waitForStarted())
        return false;
    const QuillstemCommandRequest ping
            = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);
    return QuillstemTest::waitUntil([&] {
        return QFileInfo::exists(socketPath)
                && SocketRoundTrip::request(socketPath, ping).has_value();
    });
}

} // namespace ApplicationProcess
