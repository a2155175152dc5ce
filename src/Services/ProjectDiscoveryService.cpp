/*
 * Finds Xcode workspace and project containers for a chosen location. container() decides by
 * extension alone. discoverContainers() takes a named container directly; otherwise it lists the
 * folder's direct entries, and looks one level into extensionless subentries only when none of
 * those entries is a container. Results are deduplicated by standardized path, then sorted with
 * workspaces first and by last path component.
 */
#include "ProjectDiscoveryService.h"

#include "Models/PathText.h"
#include "Models/StandardOrder.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

QString pathExtension(QStringView path)
{
    const QStringView name = PathText::lastPathComponent(path);
    const QStringView base = PathText::withoutPathExtension(name);
    // A name without an extension gives an empty text; for "App.xcodeproj" the base "App" has size
    // 3, so the slice from index 4 gives "xcodeproj".
    if (base.size() == name.size())
        return {};
    return name.sliced(base.size() + 1).toString();
}

// Direct entries, hidden ones left out; an unreadable folder or a file has none.
QStringList entriesOf(const QString &folder)
{
    QStringList paths;
    // A slash is added only when it is missing, so "/a/" and "/a" both give "/a/Name".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QStringList names
            = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : names)
        paths << prefix + name;
    return paths;
}

QList<ProjectContainer> containersIn(const QString &folder)
{
    QList<ProjectContainer> containers;
    const QStringList entries = entriesOf(folder);
    for (const QString &entry : entries) {
        // container() does not check the disk, so any entry with a container extension counts,
        // whether it is a folder or a file.
        if (std::optional<ProjectContainer> found
            = ProjectDiscoveryService::container(QUrl::fromLocalFile(entry)))
            containers << std::move(*found);
    }
    return containers;
}

} // namespace

std::optional<ProjectContainer> ProjectDiscoveryService::container(const QUrl &location)
{
    const QString path = location.toLocalFile();
    const QString extension = pathExtension(path).toLower();
    ProjectContainerKind kind;
    if (extension == QLatin1String("xcworkspace"))
        kind = ProjectContainerKind::workspace;
    else if (extension == QLatin1String("xcodeproj"))
        kind = ProjectContainerKind::project;
    else
        return std::nullopt;
    // Relative paths resolve against the process's current directory, and "." and ".." segments
    // are cleaned away.
    return ProjectContainer{QDir::cleanPath(QDir::current().absoluteFilePath(path)), kind};
}

std::expected<QList<ProjectContainer>, ProjectDiscoveryError>
ProjectDiscoveryService::discoverContainers(const QUrl &location) const
{
    if (std::optional<ProjectContainer> named = container(location))
        return QList<ProjectContainer>{*named};

    // Trailing slashes are dropped, so a folder URL ending in "/" is checked as the same folder.
    const QString folder = PathText::withoutTrailingSlashes(location.toLocalFile()).toString();
    if (!QFileInfo(folder).isDir())
        return std::unexpected(ProjectDiscoveryError::unsupportedSelection());

    QList<ProjectContainer> found = containersIn(folder);
    if (found.isEmpty()) {
        // One level down, and only in entries without an extension: "Sources", not "Sub.d".
        const QStringList entries = entriesOf(folder);
        for (const QString &entry : entries) {
            if (pathExtension(entry).isEmpty())
                found += containersIn(entry);
        }
    }

    QList<ProjectContainer> containers;
    QSet<QString> seen;
    // A container reached twice keeps its first occurrence.
    for (ProjectContainer &candidate : found) {
        if (seen.contains(candidate.path))
            continue;
        seen.insert(candidate.path);
        containers << std::move(candidate);
    }
    if (containers.isEmpty())
        return std::unexpected(ProjectDiscoveryError::noContainers(location));

    std::stable_sort(containers.begin(),
                     containers.end(),
                     [](const ProjectContainer &a, const ProjectContainer &b) {
                         // Workspaces sort before projects; within one kind, names follow
                         // StandardOrder, and stable_sort keeps discovery order for names that
                         // compare equal.
                         if (a.kind != b.kind)
                             return a.kind == ProjectContainerKind::workspace;
                         return StandardOrder::lessThan(PathText::lastPathComponent(a.path),
                                                        PathText::lastPathComponent(b.path));
                     });
    return containers;
}
