#pragma once

#include "Platform/ChildReaper.h"
#include "RunningApplication.h"
#include "ToolRun.h"
#include "support/ProcessGuard.h"
#include "support/ProgramStart.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <expected>

// The real application on a stand-in root, started once for a test class, and the built tool run
// against it over its real socket.
class ApplicationForTheTool
{
public:
    // Starts the application, once the tool is found where the application and its launcher look
    // for it; what went wrong, empty when it answers.
    QString start()
    {
        // An application a call of the tool starts, when this one has ended under the tests,
        // comes back to this process once the tool has gone, and so to the guard at the end.
        if (ChildReaper *reaper = ChildReaper::instance())
            reaper->adoptOrphans();
        m_guard.arm();
        if (ProgramStart::isMissing(ToolRun::toolPath()))
            return QStringLiteral("the tool is not built at ") + ToolRun::toolPath();
        if (const QString why = ProgramStart::whyNotRunnable(ToolRun::toolPath()); !why.isEmpty())
            return QStringLiteral("the tool cannot be run: ") + why;
        const QString besideTheApplication
                = QFileInfo(QStringLiteral(QUILLSTEM_APP_PATH))
                          .absoluteDir()
                          .absoluteFilePath(QStringLiteral("../Helpers/quillstem"))
                          .replace(QStringLiteral("/MacOS/../"), QStringLiteral("/"));
        if (QFileInfo(ToolRun::toolPath()).absoluteFilePath() != besideTheApplication)
            return QStringLiteral("the tool is not at ") + besideTheApplication;
        const auto started = m_application.start();
        m_answered = started.has_value();
        return started ? QString() : started.error();
    }

    // Quits the application; what went wrong or outlived the tests, empty when nothing did.
    // Whatever outlived them is ended, also when the application had ended before.
    QString quit()
    {
        // One that never answered, start() has told of (and its end kills it).
        const std::expected<void, QString> quit
                = m_answered ? m_application.quit() : std::expected<void, QString>();
        const QString leak = m_guard.verify();
        QStringList problems;
        if (!quit)
            problems.append(quit.error());
        if (!leak.isEmpty())
            problems.append(leak);
        return problems.join(QLatin1String("; "));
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
    bool m_answered = false;
};
