#pragma once

#include "Platform/SystemPaths.h"
#include "Process/Command.h"
#include "Process/ProcessRunning.h"
#include "Services/CommandLauncherReplacement.h"
#include "Services/CommandLineToolInstallerError.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <stop_token>

// Installs and removes the managed command launcher at "/usr/local/bin/quillstem" through
// "/usr/bin/osascript" running the administrator script, so the system asks for an
// administrator's authorization itself. Both paths are looked up under the system root. The
// three launcher texts travel to the privileged step as temporary files, which are gone again
// when an operation ends, whatever its outcome. The operation only reports success or failure;
// whether the launcher is in place afterwards is for the caller to check.
class CommandLineToolInstaller
{
public:
    using Result = std::expected<void, CommandLineToolInstallerError>;
    // A fresh runner for every operation: no run is ever shared.
    using RunnerFactory = std::function<std::unique_ptr<ProcessRunning>()>;

    // The three launcher texts of one operation, by path.
    struct TemporaryFiles
    {
        QString current; // "quillstem-launcher-<UUID>"
        QString previous; // "quillstem-previous-launcher-<UUID>"
        QString legacy; // "quillstem-legacy-launcher-<UUID>"
    };

    // An empty temporary folder means the user's, as it is at each call.
    explicit CommandLineToolInstaller(SystemPaths systemPaths = SystemPaths::fromEnvironment(),
                                      QString temporaryFolder = {},
                                      RunnerFactory makeRunner = {});

    // The launcher path on disk: "/usr/local/bin/quillstem" under the system root.
    QString installationPath() const;
    SystemPaths systemPaths() const { return m_systemPaths; }

    // Puts the current launcher at the destination, replacing what is there only as allowed.
    // source is the application's own command-line tool.
    QCoro::Task<Result> install(QUrl source,
                                QUrl destination,
                                CommandLauncherReplacement replacement,
                                std::stop_token stopToken = {}) const;
    // Removes the launcher when it holds one of the three texts or is a link to source.
    QCoro::Task<Result> uninstall(QUrl source,
                                  QUrl destination,
                                  std::stop_token stopToken = {}) const;

    // What the privileged step runs: "/usr/bin/osascript" (under the root), "-e", the
    // administrator script, "--" and its seven arguments, in the application's environment.
    static Command privilegedCommand(const SystemPaths &systemPaths,
                                     const QString &action,
                                     const QString &sourcePath,
                                     const TemporaryFiles &files,
                                     const QString &destinationPath,
                                     CommandLauncherReplacement replacement);
    // Each independently, failures ignored.
    static void removeTemporaryFiles(const TemporaryFiles &files);

private:
    struct Setup
    {
        SystemPaths systemPaths;
        QString temporaryFolder;
        RunnerFactory makeRunner;
    };

    static QCoro::Task<Result> runPrivilegedScript(Setup setup,
                                                   QString action,
                                                   QString sourcePath,
                                                   QString destinationPath,
                                                   CommandLauncherReplacement replacement,
                                                   std::stop_token stopToken);

    Setup setup() const { return Setup{m_systemPaths, m_temporaryFolder, m_makeRunner}; }
    bool isInstallationPath(const QUrl &destination) const;

    SystemPaths m_systemPaths;
    QString m_temporaryFolder;
    RunnerFactory m_makeRunner;
};
