#include "SchemeSettingsReader.h"

#include "Models/PathText.h"
#include "Platform/OwnFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <tuple>

namespace {

constexpr int maximumDepth = 7;

// Scheme files are a few kilobytes; one far larger is not a scheme anyone wrote.
constexpr qint64 maximumSchemeFileSize = 4 * 1024 * 1024;

bool isSkippedFolder(const QString &name)
{
    return name == QLatin1String(".git") || name == QLatin1String(".build")
            || name == QLatin1String("DerivedData") || name == QLatin1String("Pods");
}

// Collects, in enumeration order, every entry named `fileName` below `folder`. Paths are built
// as text from the root so that they compare with the container's path as given.
void collectCandidates(const QString &folder,
                       int depth,
                       const QString &fileName,
                       QStringList &candidates)
{
    // Hidden entries are left out: QDir lists them only when asked to.
    const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (isSkippedFolder(name))
            continue;
        const QString path = prefix + name;
        if (name == fileName)
            candidates << path;
        if (entry.isDir() && !entry.isSymLink() && depth < maximumDepth)
            collectCandidates(path, depth + 1, fileName, candidates);
    }
}

// The elements of a scheme file that carry launch settings, read as they stream past.
struct SchemeXMLDelegate
{
    QStringList arguments;
    QMap<QString, QString> environment;
    std::optional<int> launchActionDepth;
    int depth = 0;

    void startElement(QStringView name, const QXmlStreamAttributes &attributes)
    {
        ++depth;
        if (name == QLatin1String("LaunchAction")) {
            launchActionDepth = depth;
            return;
        }
        // The test and profile actions have arguments of their own that a run must not get.
        if (!launchActionDepth
            || attributes.value(QLatin1String("isEnabled")) != QLatin1String("YES"))
            return;
        if (name == QLatin1String("CommandLineArgument")
            && attributes.hasAttribute(QLatin1String("argument"))) {
            arguments << attributes.value(QLatin1String("argument")).toString();
        } else if (name == QLatin1String("EnvironmentVariable")
                   && attributes.hasAttribute(QLatin1String("key"))
                   && attributes.hasAttribute(QLatin1String("value"))) {
            environment.insert(attributes.value(QLatin1String("key")).toString(),
                               attributes.value(QLatin1String("value")).toString());
        }
    }

    void endElement(QStringView name)
    {
        if (name == QLatin1String("LaunchAction"))
            launchActionDepth.reset();
        --depth;
    }
};

} // namespace

std::optional<QUrl> SchemeSettingsReader::schemeFileURL(const QString &containerPath,
                                                        ProjectContainerKind,
                                                        const QString &scheme) const
{
    const QString fileName = scheme + QStringLiteral(".xcscheme");
    const QString root
            = QFileInfo(PathText::withoutTrailingSlashes(containerPath).toString()).path();
    QStringList candidates;
    collectCandidates(root, 1, fileName, candidates);

    const auto key = [&containerPath](const QString &path) {
        return std::tuple(!path.contains(QLatin1String("/xcshareddata/")),
                          !path.startsWith(containerPath),
                          path.size());
    };
    std::stable_sort(candidates.begin(),
                     candidates.end(),
                     [&key](const QString &a, const QString &b) { return key(a) < key(b); });
    if (candidates.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(candidates.first());
}

LaunchSettings SchemeSettingsReader::launchSettings(const QString &containerPath,
                                                    ProjectContainerKind containerKind,
                                                    const QString &scheme) const
{
    const std::optional<QUrl> url = schemeFileURL(containerPath, containerKind, scheme);
    if (!url)
        return LaunchSettings::empty();
    // The project folder is anyone's to fill: a pipe or a device under the scheme's name must
    // neither stall the editor nor a run, nor be read without end.
    const auto data = OwnFiles::read(url->toLocalFile(), maximumSchemeFileSize);
    if (!data)
        return LaunchSettings::empty();

    // QXmlStreamReader never fetches external entities and limits entity expansion.
    QXmlStreamReader xml(*data);
    SchemeXMLDelegate delegate;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            delegate.startElement(xml.name(), xml.attributes());
            break;
        case QXmlStreamReader::EndElement:
            delegate.endElement(xml.name());
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return LaunchSettings::empty();
    return LaunchSettings{delegate.arguments, delegate.environment, *url};
}
