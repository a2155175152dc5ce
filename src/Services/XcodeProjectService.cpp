/*
 * Runs an installation's xcodebuild against a project or workspace and turns its output into
 * schemes or run destinations. Each query builds a Command and passes it through runQuery, which
 * starts a fresh ProcessRunner and reduces every failure to an XcodeProjectError. Only a zero exit
 * status reaches the parsers, so a failed tool never produces a partial scheme or destination
 * list.
 */
#include "XcodeProjectService.h"

#include "DestinationListParser.h"
#include "Models/PathText.h"
#include "Process/ProcessRunner.h"

#include <QFileInfo>

namespace {

// A start failure or cancellation keeps the runner's own error. A non-zero exit becomes a
// nonZeroExit error that wraps the whole result, output included, so the description can show what
// the tool printed.
QCoro::Task<std::expected<CommandResult, XcodeProjectError>> runQuery(Command command,
                                                                      std::stop_token stopToken)
{
    ProcessRunner runner;
    ProcessRunning::Result result = co_await runner.run(command, {}, {}, stopToken);
    if (!result)
        co_return std::unexpected(XcodeProjectError::command(std::move(result.error())));
    if (result->terminationStatus != 0)
        co_return std::unexpected(
                XcodeProjectError::command(CommandRunnerError::nonZeroExit(std::move(*result))));
    co_return std::move(*result);
}

} // namespace

// Example: workspace "/p/App.xcworkspace/" with the developer directory
// "/X.app/Contents/Developer/" runs "/X.app/Contents/Developer/usr/bin/xcodebuild -workspace
// /p/App.xcworkspace/ …" with "/p" as the working folder.
Command XcodeProjectService::command(const XcodeInstallation &xcode,
                                     const QString &containerPath,
                                     ProjectContainerKind containerKind,
                                     const QStringList &arguments)
{
    const QString developerDirectory
            = PathText::withoutTrailingSlashes(xcode.developerDirectory).toString();
    // Trailing slashes are removed first; otherwise path() of "/p/App.xcworkspace/" would be the
    // container itself rather than "/p".
    const QString containerFolder
            = QFileInfo(PathText::withoutTrailingSlashes(containerPath).toString()).path();
    // The container flag and path always come before the caller's arguments.
    QStringList all{containerKind == ProjectContainerKind::workspace ? QStringLiteral("-workspace")
                                                                     : QStringLiteral("-project"),
                    containerPath};
    all += arguments;
    return Command{QUrl::fromLocalFile(developerDirectory + QStringLiteral("/usr/bin/xcodebuild")),
                   all,
                   Command::xcodeToolEnvironment(xcode.developerDirectory),
                   QUrl::fromLocalFile(containerFolder)};
}

QCoro::Task<std::expected<SchemeList, XcodeProjectError>> XcodeProjectService::listSchemes(
        XcodeInstallation xcode,
        QString containerPath,
        ProjectContainerKind containerKind,
        std::stop_token stopToken) const
{
    const QStringList arguments{QStringLiteral("-list"), QStringLiteral("-json")};
    const auto result
            = co_await runQuery(command(xcode, containerPath, containerKind, arguments), stopToken);
    if (!result)
        co_return std::unexpected(result.error());
    // Only standard output is parsed, because it has to be a single JSON document; parseSchemeList
    // picks the success value or the invalidJson or unexpectedFormat error.
    co_return parseSchemeList(result->standardOutput.toUtf8());
}

QCoro::Task<std::expected<QList<RunDestination>, XcodeProjectError>>
XcodeProjectService::destinations(XcodeInstallation xcode,
                                  QString containerPath,
                                  ProjectContainerKind containerKind,
                                  QString scheme,
                                  std::stop_token stopToken) const
{
    const QStringList arguments{
            QStringLiteral("-scheme"), scheme, QStringLiteral("-showdestinations")};
    const auto result
            = co_await runQuery(command(xcode, containerPath, containerKind, arguments), stopToken);
    if (!result)
        co_return std::unexpected(result.error());
    QList<RunDestination> runnable;
    // Unlike the scheme listing, the destination listing is read from combined output.
    const QList<RunDestination> listed = parseDestinations(result->combinedOutput());
    // Destinations that are not runnable are dropped, and the rest keep the order the tool listed
    // them in.
    for (const RunDestination &destination : listed) {
        if (destination.isRunnable())
            runnable << destination;
    }
    co_return runnable;
}
