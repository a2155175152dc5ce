#pragma once

#include "RunningApplication.h"
#include "ToolRun.h"
#include "support/ProcessGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The real application on a stand-in root, started once for a test class, and the built tool run
// against it over its real socket.
class ApplicationForTheTool
{
public:
    // Starts the application, once the tool is found where the application and its launcher look
    // for it; what went wrong, empty when it answers.
    QString start()
    {
        m_guard.arm();
        if (!QFileInfo(ToolRun::toolPath()).isExecutable())
            return QStringLiteral("the tool is not built at ") + ToolRun::toolPath();
        const QString besideTheApplication
                = QFileInfo(QStringLiteral(QUILLSTEM_APP_PATH))
                          .absoluteDir()
                          .absoluteFilePath(QStringLiteral("../Helpers/quillstem"))
                          .replace(QStringLiteral("/MacOS/../"), QStringLiteral("/"));
        if (QFileInfo(ToolRun::toolPath()).absoluteFilePath() != besideTheApplication)
            return QStringLiteral("the tool is not at ") + besideTheApplication;
        const auto started = m_application.start();
        return started ? QString() : started.error();
    }

    // Quits the application; what went wrong or outlived the tests, empty when nothing did.
    QString quit()
    {
        const auto quit = m_application.quit();
        if (!quit)
            return quit.error();
        return m_guard.verify();
    }

    const RunningApplication &application() const { return m_application; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), m_application.socketPath());
        environment.insert(QStringLiteral("QUILLSTEM_SYSTEM_ROOT"), m_application.root().path());
        return environment;
    }

    ToolRun tool(const QStringList &arguments) const
    {
        return ToolRun::of(arguments, environment());
    }

    // A command an answer suggested, run exactly as written.
    ToolRun follow(const QString &suggestedCommand) const
    {
        return tool(ToolRun::argumentsOf(suggestedCommand));
    }

private:
    ProcessGuard m_guard;
    RunningApplication m_application;
};
