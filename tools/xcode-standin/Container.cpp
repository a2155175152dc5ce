/*
 * Opens an Xcode project or workspace folder and answers what xcodebuild's listings need to know
 * about it. open checks that the folder exists and loads the optional JSON side file once.
 * configurations and targets then read from that cached object, while schemes and memberProjects
 * look at the disk on every call. For a workspace, schemes relies on memberProjects, so the list
 * also covers the shared schemes of the projects it references.
 */
#include "Container.h"

#include "StandinFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamReader>

namespace {

// Base names of the .xcscheme files directly in folder, sorted by name. A folder that does not
// exist yields an empty list, so callers can pass paths that may not be there.
QStringList schemesIn(const QString &folder)
{
    QStringList names;
    const QFileInfoList files
            = QDir(folder).entryInfoList({QStringLiteral("*.xcscheme")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files)
        names << file.completeBaseName();
    return names;
}

// Items that are not strings become empty strings, and a value that is not an array gives an empty
// list.
QStringList stringList(const QJsonValue &value)
{
    QStringList list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array)
        list << item.toString();
    return list;
}

} // namespace

Container::Container(QString path, bool isWorkspace, QJsonObject sideFile)
    : m_path(std::move(path))
    , m_isWorkspace(isWorkspace)
    , m_sideFile(std::move(sideFile))
{ }

std::expected<Container, QString> Container::open(const QString &path, bool isWorkspace)
{
    const QFileInfo info(path);
    // Only a directory counts as a container, so a plain file of that name fails the same way as a
    // missing path.
    if (!info.isDir())
        return std::unexpected(QStringLiteral("'%1' does not exist.").arg(path));
    QJsonObject sideFile;
    const auto data = OwnFiles::read(QDir(path).filePath(sideFileName()),
                                     StandinFiles::maximumSmallFileSize);
    // A missing side file is not an error, and the container then uses the defaults below. Any
    // other read failure rejects the container.
    if (!data && data.error().kind != OwnFiles::ReadError::Kind::missing)
        return std::unexpected(
                QStringLiteral("The project '%1' is damaged and cannot be opened: %2")
                        .arg(info.fileName(), data.error().description()));
    if (data) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
        if (!document.isObject())
            return std::unexpected(
                    QStringLiteral("The project '%1' is damaged and cannot be opened: %2")
                            .arg(info.fileName(), error.errorString()));
        sideFile = document.object();
    }
    // The path is stored absolute, so memberProjects can resolve workspace references against its
    // parent directory.
    return Container(info.absoluteFilePath(), isWorkspace, sideFile);
}

QString Container::name() const
{
    return QFileInfo(m_path).completeBaseName();
}

QStringList Container::schemes() const
{
    // Folders are gathered in this order: shared schemes, then each user's folder, then each
    // member project's shared schemes for a workspace. Member projects' per-user schemes are not
    // looked at.
    QStringList folders{QDir(m_path).filePath(QStringLiteral("xcshareddata/xcschemes"))};
    const QFileInfoList users
            = QDir(QDir(m_path).filePath(QStringLiteral("xcuserdata")))
                      .entryInfoList({QStringLiteral("*.xcuserdatad")}, QDir::Dirs, QDir::Name);
    for (const QFileInfo &user : users)
        folders << user.filePath() + QStringLiteral("/xcschemes");
    if (m_isWorkspace) {
        const QStringList projects = memberProjects();
        for (const QString &project : projects)
            folders << QDir(project).filePath(QStringLiteral("xcshareddata/xcschemes"));
    }
    QStringList names;
    for (const QString &folder : std::as_const(folders))
        names += schemesIn(folder);
    // A scheme found in several folders is listed once. Duplicates are matched case-sensitively,
    // and only the final order ignores case.
    names.removeDuplicates();
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList Container::configurations() const
{
    // A present key wins even when its list is empty. Only an absent key falls back to Debug and
    // Release.
    if (m_sideFile.contains(QLatin1String("configurations")))
        return stringList(m_sideFile.value(QLatin1String("configurations")));
    return {QStringLiteral("Debug"), QStringLiteral("Release")};
}

QStringList Container::targets() const
{
    if (m_sideFile.contains(QLatin1String("targets")))
        return stringList(m_sideFile.value(QLatin1String("targets")));
    // Without a side-file list there is a single target, named like the container.
    return {name()};
}

QStringList Container::memberProjects() const
{
    const auto data
            = OwnFiles::read(QDir(m_path).filePath(QStringLiteral("contents.xcworkspacedata")),
                             StandinFiles::maximumSmallFileSize);
    // A contents file that is unreadable or missing means no member projects rather than an error.
    if (!data)
        return {};
    // Relative references resolve against the folder that holds the workspace, not against the
    // workspace bundle itself.
    const QDir base = QFileInfo(m_path).absoluteDir();
    QStringList projects;
    QXmlStreamReader xml(*data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement
            || xml.name() != QLatin1String("FileRef"))
            continue;
        const QString location = xml.attributes().value(QLatin1String("location")).toString();
        const qsizetype colon = location.indexOf(QLatin1Char(':'));
        const QString kind = location.left(colon);
        const QString where = location.mid(colon + 1);
        // Only the 'absolute' kind is taken as written. Any other prefix is resolved against base,
        // so 'group:App/App.xcodeproj' becomes <workspace parent>/App/App.xcodeproj.
        const QString project
                = kind == QLatin1String("absolute") ? where : base.absoluteFilePath(where);
        // References to anything other than a .xcodeproj are dropped.
        if (project.endsWith(QLatin1String(".xcodeproj")))
            projects << QDir::cleanPath(project);
    }
    return projects;
}
