/*
 * Finds Xcode installations on the machine and describes each one. discoverInstallations first
 * asks xcode-select for the selected developer folder. It then gathers bundles named like Xcode
 * from the system and user Applications folders, plus the bundle of the selection, and resolves
 * links to drop duplicates. It runs each bundle's xcodebuild -version to read its version and
 * build, then sorts the list with the current selection first.
 */
#include "XcodeDiscoveryService.h"

#include "Models/LineBreaks.h"
#include "Models/PathText.h"
#include "Models/StandardOrder.h"
#include "Process/Command.h"
#include "Process/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Dot segments resolved, trailing slashes dropped; links are left alone.
QString standardized(const QString &path)
{
    return QDir::cleanPath(path);
}

QString resolvingSymbolicLinks(const QString &path)
{
    // canonicalFilePath is empty for a path that does not exist, so such a path falls back to its
    // cleaned text.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? standardized(path) : canonical;
}

QStringList xcodeCandidatesIn(const QString &folder)
{
    QStringList candidates;
    const QFileInfoList entries
            = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Both tests ignore case: "Xcode-beta.app" and "xcode.APP" qualify, but "Simulator.app"
        // does not.
        if (entry.suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0
            && entry.fileName().contains(QLatin1String("xcode"), Qt::CaseInsensitive))
            candidates << entry.filePath();
    }
    return candidates;
}

// "Xcode 16.4" and "Build version 16F6" with their words taken out; nothing else is trimmed.
std::pair<QString, QString> versionAndBuild(const QString &output)
{
    const QStringList lines = LineBreaks::nonEmptyLines(output);
    // value() gives an empty string for a missing line, so short output yields empty fields rather
    // than failing. For example, "Xcode 16.4\nBuild version 16F6\n" gives {"16.4", "16F6"}.
    QString version = lines.value(0);
    QString build = lines.value(1);
    version.remove(QStringLiteral("Xcode "));
    build.remove(QStringLiteral("Build version "));
    return {version, build};
}

} // namespace

XcodeDiscoveryService::XcodeDiscoveryService(SystemPaths systemPaths,
                                             std::optional<QString> userApplicationsFolder)
    : m_systemPaths(std::move(systemPaths))
    , m_userApplicationsFolder(std::move(userApplicationsFolder))
{ }

std::optional<QString> XcodeDiscoveryService::defaultUserApplicationsFolder()
{
    // An empty home path means no user folder is searched.
    const QString home = QDir::homePath();
    if (home.isEmpty())
        return std::nullopt;
    return home + QStringLiteral("/Applications");
}

QStringList XcodeDiscoveryService::applicationFolders() const
{
    // The system folder always comes first and is looked up through SystemPaths; the user folder
    // is used exactly as given.
    QStringList folders{m_systemPaths.path(QStringLiteral("/Applications"))};
    if (m_userApplicationsFolder)
        folders << *m_userApplicationsFolder;
    return folders;
}

std::optional<QUrl> XcodeDiscoveryService::applicationURL(const QString &developerDirectory)
{
    const QString path = standardized(developerDirectory);
    // The path needs at least three components ending in Contents/Developer. For example,
    // "/Applications/Xcode.app/Contents/Developer" splits into five components, and the first
    // three join to "/Applications/Xcode.app".
    const QStringList components = path.split(QLatin1Char('/'));
    if (components.size() < 3 || components.last() != QLatin1String("Developer")
        || components.at(components.size() - 2) != QLatin1String("Contents"))
        return std::nullopt;
    return QUrl::fromLocalFile(components.mid(0, components.size() - 2).join(QLatin1Char('/')));
}

void XcodeDiscoveryService::sortInstallations(QList<XcodeInstallation> &installations)
{
    // The current installation sorts first, then names in reverse StandardOrder; stable_sort keeps
    // the discovery order among equal names.
    std::stable_sort(installations.begin(),
                     installations.end(),
                     [](const XcodeInstallation &a, const XcodeInstallation &b) {
                         if (a.isCurrent != b.isCurrent)
                             return a.isCurrent;
                         return StandardOrder::compare(a.displayName(), b.displayName()) > 0;
                     });
}

QCoro::Task<std::optional<QString>> XcodeDiscoveryService::currentDeveloperDirectory(
        std::stop_token stopToken) const
{
    // The selection is asked with the application's own environment: a DEVELOPER_DIR added here
    // would answer the question with itself.
    const Command command{
            QUrl::fromLocalFile(m_systemPaths.path(QStringLiteral("/usr/bin/xcode-select"))),
            {QStringLiteral("-p")},
            Command::applicationEnvironment(),
            std::nullopt};
    // Any failure to run, or a nonzero exit, means no selection is known.
    ProcessRunner runner;
    const ProcessRunning::Result result = co_await runner.run(command, {}, {}, stopToken);
    if (!result || result->terminationStatus != 0)
        co_return std::nullopt;
    // The output is trimmed of surrounding whitespace, such as the final newline; the path is not
    // checked further.
    co_return result->standardOutput.trimmed();
}

QCoro::Task<std::optional<XcodeInstallation>> XcodeDiscoveryService::installation(
        QUrl applicationURL,
        std::optional<QString> currentDeveloperDirectory,
        std::stop_token stopToken) const
{
    const QString appPath
            = PathText::withoutTrailingSlashes(applicationURL.toLocalFile()).toString();
    const QString developerDirectory = appPath + QStringLiteral("/Contents/Developer");
    const QFileInfo tool(developerDirectory + QStringLiteral("/usr/bin/xcodebuild"));
    // A bundle without an executable xcodebuild is not an installation, and nothing is run for it.
    if (!tool.isFile() || !tool.isExecutable())
        co_return std::nullopt;

    const Command command{QUrl::fromLocalFile(tool.filePath()),
                          {QStringLiteral("-version")},
                          Command::xcodeToolEnvironment(developerDirectory),
                          std::nullopt};
    ProcessRunner runner;
    const ProcessRunning::Result result = co_await runner.run(command, {}, {}, stopToken);
    // If xcodebuild fails, the installation is still returned, with an empty version and build.
    const auto [version, build] = result && result->terminationStatus == 0
            ? versionAndBuild(result->standardOutput)
            : std::pair<QString, QString>();
    // isCurrent compares the text exactly, so a selection spelled through a link or with a
    // trailing slash does not match.
    co_return XcodeInstallation{appPath,
                                developerDirectory,
                                version,
                                build,
                                currentDeveloperDirectory
                                        && *currentDeveloperDirectory == developerDirectory};
}

QCoro::Task<QList<XcodeInstallation>> XcodeDiscoveryService::discoverInstallations(
        std::stop_token stopToken) const
{
    // The service may be a temporary: keep what is needed past the first suspension.
    const XcodeDiscoveryService self = *this;
    const std::optional<QString> current = co_await self.currentDeveloperDirectory(stopToken);

    QStringList candidates;
    const QStringList folders = self.applicationFolders();
    for (const QString &folder : folders)
        candidates += xcodeCandidatesIn(folder);
    // The selected installation is added even when it lies outside both searched folders.
    if (current) {
        if (const std::optional<QUrl> selected = applicationURL(*current))
            candidates << selected->toLocalFile();
    }

    QList<XcodeInstallation> installations;
    QSet<QString> seen;
    for (const QString &candidate : std::as_const(candidates)) {
        // Candidates are deduplicated by resolved path, so a link to a bundle already found is
        // probed only once, and the resolved path is the one recorded.
        const QString resolved = resolvingSymbolicLinks(candidate);
        if (seen.contains(resolved))
            continue;
        seen.insert(resolved);
        std::optional<XcodeInstallation> found
                = co_await self.installation(QUrl::fromLocalFile(resolved), current, stopToken);
        if (found)
            installations << std::move(*found);
    }
    sortInstallations(installations);
    co_return installations;
}
