/*
 * Installs or removes the launcher by writing the three launcher texts to fresh files in a private
 * temporary folder and handing their paths, with the source and destination, to the administrator
 * script through osascript. install and uninstall check the destination, then pass a Setup and
 * plain strings to runPrivilegedScript. That coroutine reads only its by-value parameters across
 * its await. It rejects paths with line feeds, writes the files, builds the command with
 * privilegedCommand, runs it through runToSuccess and removes the files whatever the outcome.
 */
#include "CommandLineToolInstaller.h"

#include "Models/StandardizedPath.h"
#include "Process/ProcessRunner.h"
#include "Services/CommandLauncherAdministratorScript.h"
#include "Services/CommandLauncherScripts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace {

using Result = CommandLineToolInstaller::Result;
using TemporaryFiles = CommandLineToolInstaller::TemporaryFiles;

// install and uninstall are not coroutines themselves, so an early rejection still has to come
// back as a task.
QCoro::Task<Result> failedAtOnce(CommandLineToolInstallerError error)
{
    co_return std::unexpected(std::move(error));
}

// Our temporary file's name: the prefix and a fresh UUID in its usual upper-case text form.
QString temporaryFileName(const QString &prefix)
{
    // The UUID makes each name new, which writeNewFile needs because it refuses a name that
    // already exists.
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

CommandLineToolInstallerError writeError(const QString &path, const QString &reason)
{
    return CommandLineToolInstallerError::temporaryFile(
            QStringLiteral("Could not write %1: %2").arg(path, reason));
}

// Created here and nowhere else: an item someone placed under the name first (a pipe or a link
// included) makes the open fail at once instead of being written through or waited on.
std::expected<void, CommandLineToolInstallerError> writeNewFile(const QString &path,
                                                                const QString &text)
{
    QFile file(path);
    // NewOnly fails when anything already has the name, and a created file gets owner read and
    // write only.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return std::unexpected(writeError(path, file.errorString()));
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return std::unexpected(writeError(path, file.errorString()));
    file.close();
    // The error state is checked after close as well, so a failure reported while closing is not
    // lost.
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(writeError(path, file.errorString()));
    return {};
}

std::expected<void, CommandLineToolInstallerError> writeLauncherTexts(const TemporaryFiles &files)
{
    // Files are written in the order current, previous, legacy; the first failure ends the
    // sequence and the later files are never created.
    if (auto written = writeNewFile(files.current, CommandLauncherScripts::launcherScript());
        !written)
        return written;
    if (auto written
        = writeNewFile(files.previous, CommandLauncherScripts::previousLauncherScript());
        !written)
        return written;
    return writeNewFile(files.legacy, CommandLauncherScripts::legacyLauncherScript());
}

QCoro::Task<Result> runToSuccess(CommandLineToolInstaller::RunnerFactory makeRunner,
                                 Command command,
                                 std::stop_token stopToken)
{
    if (stopToken.stop_requested())
        co_return std::unexpected(
                CommandLineToolInstallerError::command(CommandRunnerError::cancelled(command)));
    const std::unique_ptr<ProcessRunning> runner
            = makeRunner ? makeRunner() : std::make_unique<ProcessRunner>();
    const ProcessRunning::Result result = co_await runner->run(command, {}, {}, stopToken);
    // Checked again after the run, so a stop that arrived while the command ran reports
    // cancellation even if the command ended normally.
    if (stopToken.stop_requested())
        co_return std::unexpected(
                CommandLineToolInstallerError::command(CommandRunnerError::cancelled(command)));
    if (!result)
        co_return std::unexpected(CommandLineToolInstallerError::command(result.error()));
    // A command that ran but exited non-zero, such as the script's refusal status 73, becomes a
    // command error carrying the result.
    if (result->terminationStatus != 0)
        co_return std::unexpected(
                CommandLineToolInstallerError::command(CommandRunnerError::nonZeroExit(*result)));
    co_return Result();
}

} // namespace

CommandLineToolInstaller::CommandLineToolInstaller(SystemPaths systemPaths,
                                                   QString temporaryFolder,
                                                   RunnerFactory makeRunner)
    : m_systemPaths(std::move(systemPaths))
    , m_temporaryFolder(std::move(temporaryFolder))
    , m_makeRunner(std::move(makeRunner))
{ }

QString CommandLineToolInstaller::installationPath() const
{
    return m_systemPaths.path(CommandLauncherScripts::installationPath());
}

bool CommandLineToolInstaller::isInstallationPath(const QUrl &destination) const
{
    // Only a local file URL whose standardized path equals the path mapped through SystemPaths is
    // accepted; any other URL fails.
    return destination.isLocalFile()
            && StandardizedPath::of(destination.toLocalFile()) == installationPath();
}

QCoro::Task<CommandLineToolInstaller::Result> CommandLineToolInstaller::install(
        QUrl source,
        QUrl destination,
        CommandLauncherReplacement replacement,
        std::stop_token stopToken) const
{
    // The destination is checked before any temporary file is written, and the script repeats its
    // own destination check inside the privileged step.
    if (!isInstallationPath(destination))
        return failedAtOnce(CommandLineToolInstallerError::invalidDestination());
    return runPrivilegedScript(setup(),
                               CommandLauncherAdministratorScript::installAction(),
                               StandardizedPath::of(source.toLocalFile()),
                               StandardizedPath::of(destination.toLocalFile()),
                               replacement,
                               std::move(stopToken));
}

QCoro::Task<CommandLineToolInstaller::Result> CommandLineToolInstaller::uninstall(
        QUrl source, QUrl destination, std::stop_token stopToken) const
{
    if (!isInstallationPath(destination))
        return failedAtOnce(CommandLineToolInstallerError::invalidDestination());
    // The uninstall branch of the script never reads the replace flag, so none only fills the
    // seventh argument.
    return runPrivilegedScript(setup(),
                               CommandLauncherAdministratorScript::uninstallAction(),
                               StandardizedPath::of(source.toLocalFile()),
                               StandardizedPath::of(destination.toLocalFile()),
                               CommandLauncherReplacement::none,
                               std::move(stopToken));
}

Command CommandLineToolInstaller::privilegedCommand(const SystemPaths &systemPaths,
                                                    const QString &action,
                                                    const QString &sourcePath,
                                                    const TemporaryFiles &files,
                                                    const QString &destinationPath,
                                                    CommandLauncherReplacement replacement)
{
    // The order after "--" must match the script's items 1 to 7: action, source, the three
    // launcher files, destination, replace flag. "--" keeps osascript from taking them as its own
    // options.
    const QStringList arguments{
            QStringLiteral("-e"),
            CommandLauncherAdministratorScript::text(),
            QStringLiteral("--"),
            action,
            sourcePath,
            StandardizedPath::of(files.current),
            StandardizedPath::of(files.previous),
            StandardizedPath::of(files.legacy),
            destinationPath,
            replaceFlag(replacement),
    };
    return Command{QUrl::fromLocalFile(systemPaths.path(QStringLiteral("/usr/bin/osascript"))),
                   arguments,
                   Command::applicationEnvironment(),
                   std::nullopt};
}

void CommandLineToolInstaller::removeTemporaryFiles(const TemporaryFiles &files)
{
    // Failures are ignored: a file that was never created cannot be removed, and QTemporaryDir
    // removes the folder and its contents when it is destroyed.
    for (const QString &path : {files.current, files.previous, files.legacy})
        QFile::remove(path);
}

QCoro::Task<CommandLineToolInstaller::Result> CommandLineToolInstaller::runPrivilegedScript(
        Setup setup,
        QString action,
        QString sourcePath,
        QString destinationPath,
        CommandLauncherReplacement replacement,
        std::stop_token stopToken)
{
    // The privileged step matches a link's target line by line: a line feed would let a link to
    // a part of the path pass for ours.
    for (const QString &path : {sourcePath, destinationPath}) {
        if (path.contains(QLatin1Char('\n')))
            co_return std::unexpected(CommandLineToolInstallerError::lineFeedInPath(path));
    }
    // A folder of our own (0700, fresh name) holds the three files, so nobody else can place or
    // swap an item under their names between the write and the privileged copy.
    const QString base = setup.temporaryFolder.isEmpty() ? QDir::tempPath() : setup.temporaryFolder;
    // QTemporaryDir replaces XXXXXX with a unique suffix; the folder lives until this coroutine
    // ends.
    QTemporaryDir folder(base + QStringLiteral("/quillstem-command-XXXXXX"));
    if (!folder.isValid()) {
        co_return std::unexpected(CommandLineToolInstallerError::temporaryFile(
                QStringLiteral("Could not create a temporary folder in %1: %2")
                        .arg(base, folder.errorString())));
    }
    const TemporaryFiles files{
            folder.filePath(temporaryFileName(QStringLiteral("quillstem-launcher-"))),
            folder.filePath(temporaryFileName(QStringLiteral("quillstem-previous-launcher-"))),
            folder.filePath(temporaryFileName(QStringLiteral("quillstem-legacy-launcher-"))),
    };
    // On a write failure all three names are removed, including files already written, before the
    // error is returned.
    if (auto written = writeLauncherTexts(files); !written) {
        removeTemporaryFiles(files);
        co_return std::unexpected(written.error());
    }

    const Command command = privilegedCommand(
            setup.systemPaths, action, sourcePath, files, destinationPath, replacement);
    Result outcome
            = co_await runToSuccess(std::move(setup.makeRunner), command, std::move(stopToken));
    // Removal follows the run whether it succeeded, failed or was cancelled, since the command has
    // finished by then.
    removeTemporaryFiles(files);
    co_return outcome;
}
