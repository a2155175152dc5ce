/*
 * Builds a run configuration with xcodebuild into that configuration's own derived-data folder. It
 * then asks xcodebuild for the build settings as JSON and picks the runnable product from them.
 * `build` is a coroutine that goes step by step: it makes sure the folder exists, checks that the
 * application folder is still at its path, and runs the build while streaming its output. It then
 * checks the path again, runs the settings query and parses the result. A stop request is checked
 * before and after each process, and every failure comes back as a `BuildServiceError` value.
 */
#include "BuildService.h"

#include "Execution/ProjectContainerFolder.h"
#include "Models/JsonTextForms.h"
#include "Platform/HeldFolder.h"
#include "Platform/PrivateFiles.h"

namespace {

// xcodebuild writes into the derived-data folder by the path it is given: once the application
// folder has left its path, that path may lead into another copy's folder.
std::optional<BuildServiceError> folderLeftItsPath()
{
    if (HeldFolder::isAtItsPath())
        return std::nullopt;
    // Once the folder has left its path, the build and the query must not run against the path
    // given to them.
    return BuildServiceError::derivedDataUnavailable(QStringLiteral(
            "Quillstem's folder was moved, replaced or deleted while Quillstem ran, so nothing "
            "more is built into it."));
}

} // namespace

BuildService::BuildService(AppPaths paths, ProcessRunner::Sleep sleep)
    : m_paths(std::move(paths))
    , m_processRunner(std::move(sleep))
{ }

QString BuildService::derivedDataPath(const RunnerConfiguration &configuration) const
{
    // Each configuration gets a folder named by its id, formatted as a UUID and upper-cased, so
    // two configurations never share derived data.
    return m_paths.derivedDataFolder() + QLatin1Char('/')
            + Json::formatUuid(configuration.id).toUpper();
}

Command BuildService::xcodebuildCommand(const RunnerConfiguration &configuration,
                                        const QString &derivedDataPath,
                                        const QStringList &actionArguments)
{
    QString developerDirectory = configuration.xcode.developerDirectory;
    // Trailing slashes are dropped so that "/a/Developer//" plus "/usr/bin/xcodebuild" yields no
    // doubled slash. The size check keeps a lone "/".
    while (developerDirectory.size() > 1 && developerDirectory.endsWith(QLatin1Char('/')))
        developerDirectory.chop(1);
    // The container kind chooses between -workspace and -project. The destination is named by its
    // identifier, and xcodebuild waits at most 20 seconds for it.
    QStringList arguments{
            configuration.container.kind == ProjectContainerKind::workspace
                    ? QStringLiteral("-workspace")
                    : QStringLiteral("-project"),
            configuration.container.path,
            QStringLiteral("-scheme"),
            configuration.scheme,
            QStringLiteral("-configuration"),
            configuration.buildConfiguration,
            QStringLiteral("-destination"),
            QStringLiteral("id=") + configuration.destination.identifier,
            QStringLiteral("-destination-timeout"),
            QStringLiteral("20"),
            QStringLiteral("-derivedDataPath"),
            derivedDataPath,
    };
    // The action arguments come last, so the build and the settings query share every other
    // argument, the derived-data path included.
    arguments += actionArguments;
    // The environment is built from the untrimmed developer directory. The command runs in the
    // folder of the project container.
    return Command{QUrl::fromLocalFile(developerDirectory + QStringLiteral("/usr/bin/xcodebuild")),
                   arguments,
                   Command::xcodeToolEnvironment(configuration.xcode.developerDirectory),
                   projectContainerFolderURL(configuration.container)};
}

QStringList BuildService::buildActionArguments(const RunnerConfiguration &configuration)
{
    QStringList arguments;
    // The provisioning flags are added only for a device destination, and only when the
    // configuration allows provisioning updates.
    if (configuration.destination.kind() == RunDestinationKind::device
        && configuration.allowProvisioningUpdates)
        arguments << QStringLiteral("-allowProvisioningUpdates")
                  << QStringLiteral("-allowProvisioningDeviceRegistration");
    arguments << QStringLiteral("-hideShellScriptEnvironment") << QStringLiteral("build");
    return arguments;
}

QStringList BuildService::settingsActionArguments()
{
    return {QStringLiteral("-showBuildSettings"), QStringLiteral("-json")};
}

QCoro::Task<BuildServicing::Result> BuildService::build(RunnerConfiguration configuration,
                                                        OutputHandler onOutput,
                                                        std::stop_token stopToken)
{
    const QString derivedData = derivedDataPath(configuration);
    // If the folder cannot be created, nothing runs, and the error carries that failure's
    // description.
    if (auto created = PrivateFiles::ensureFolder(derivedData); !created)
        co_return std::unexpected(
                BuildServiceError::derivedDataUnavailable(created.error().description()));

    // Checked here and again before the query, because the folder may move while the build runs.
    if (auto left = folderLeftItsPath())
        co_return std::unexpected(std::move(*left));
    const Command build
            = xcodebuildCommand(configuration, derivedData, buildActionArguments(configuration));
    // The command line goes to the output first, as "$ …" followed by a blank line.
    if (onOutput)
        onOutput(CommandOutputStream::standardOutput,
                 QStringLiteral("$ %1\n\n").arg(build.displayString()));
    if (stopToken.stop_requested())
        co_return std::unexpected(BuildServiceError::cancelled(build));
    // Read before `onOutput` is moved into the runner, which leaves it empty.
    const bool streamed = static_cast<bool>(onOutput);
    auto built = co_await m_processRunner.run(build, std::move(onOutput), {}, stopToken);
    if (!built)
        co_return std::unexpected(BuildServiceError::commandFailed(std::move(built.error())));
    // A stop that came as the build ended wins over whatever the build said.
    if (stopToken.stop_requested())
        co_return std::unexpected(BuildServiceError::cancelled(build));
    // The non-zero exit keeps the whole result. It also records whether the output was streamed,
    // so the failure text can be built from the log.
    if (built->terminationStatus != 0) {
        BuildServiceError failed = BuildServiceError::commandFailed(
                CommandRunnerError::nonZeroExit(std::move(*built)));
        failed.streamedOutput = streamed;
        co_return std::unexpected(std::move(failed));
    }

    if (auto left = folderLeftItsPath())
        co_return std::unexpected(std::move(*left));
    const Command query = xcodebuildCommand(configuration, derivedData, settingsActionArguments());
    if (stopToken.stop_requested())
        co_return std::unexpected(BuildServiceError::cancelled(query));
    // The query gets no output handler; its standard output is kept and parsed below.
    auto queried = co_await m_processRunner.run(query, {}, {}, stopToken);
    if (!queried)
        co_return std::unexpected(BuildServiceError::commandFailed(std::move(queried.error())));
    if (stopToken.stop_requested())
        co_return std::unexpected(BuildServiceError::cancelled(query));
    if (queried->terminationStatus != 0)
        co_return std::unexpected(BuildServiceError::commandFailed(
                CommandRunnerError::nonZeroExit(std::move(*queried))));

    // A parse error is returned as it stands.
    const auto records = parseBuildSettings(queried->standardOutput);
    if (!records)
        co_return std::unexpected(records.error());
    // The record is chosen by destination and scheme. If none is runnable, the error names the
    // scheme and the platform.
    const auto chosen
            = runnableBuildSettings(*records, configuration.destination, configuration.scheme);
    if (!chosen)
        co_return std::unexpected(BuildServiceError::noRunnableProduct(
                configuration.scheme, configuration.destination.platform));
    // The product is located from the chosen settings within this configuration's derived-data
    // folder.
    co_return builtProduct(*chosen, derivedData);
}
