/*
 * Handles one tracked skill installation: its JSON form, the check of its destination path, the
 * skill folder for each target, and the lookup of the application's bundled copy.
 * appendingComponent joins a folder and a name for both destinationURL and bundledSkillURL.
 */
#include "AgentSkillInstallation.h"

#include "Models/JsonReading.h"
#include "Models/JsonTextForms.h"
#include "Models/StandardizedPath.h"

#include <QFileInfo>

namespace {

const QString idKey = QStringLiteral("id");
const QString targetKey = QStringLiteral("target");
const QString destinationPathKey = QStringLiteral("destinationPath");

// Adds a slash only when the folder lacks one, so "/a" and "/a/" both give "/a/b" for the
// component "b".
QString appendingComponent(const QString &folder, const QString &component)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + component
                                             : folder + QLatin1Char('/') + component;
}

} // namespace

bool AgentSkillInstallation::hasValidDestinationPath() const
{
    // The path must be absolute and already in the exact form StandardizedPath::of gives. The text
    // after its last slash must then equal the folder name, so ".../skills/quillstem-cli" passes,
    // while an empty last section fails.
    if (!destinationPath.startsWith(QLatin1Char('/')))
        return false;
    const QString standardized = StandardizedPath::of(destinationPath);
    if (standardized != destinationPath)
        return false;
    return standardized.section(QLatin1Char('/'), -1) == skillFolderName();
}

QJsonObject AgentSkillInstallation::toJson() const
{
    return {
            {destinationPathKey, destinationPath},
            {idKey, Json::formatUuid(id)},
            {targetKey, rawValue(target)},
    };
}

JsonResult<AgentSkillInstallation> AgentSkillInstallation::fromJson(const QJsonObject &object)
{
    // Fields are read in the order destinationPath, id, target, and the first one that is missing
    // or malformed is the error returned.
    auto destination = Json::requiredString(object, destinationPathKey);
    if (!destination)
        return std::unexpected(destination.error());
    auto identifier = Json::requiredUuid(object, idKey);
    if (!identifier)
        return std::unexpected(identifier.error());
    auto targetText = Json::requiredString(object, targetKey);
    if (!targetText)
        return std::unexpected(targetText.error());
    // A target string that is present but matches none of the raw values is reported as an invalid
    // value under the target key.
    const auto parsedTarget = agentSkillInstallationTargetFromRawValue(*targetText);
    if (!parsedTarget) {
        return std::unexpected(JsonDecodingError{JsonDecodingError::Kind::invalidValue,
                                                 targetKey,
                                                 QStringLiteral("names no agent")});
    }
    return AgentSkillInstallation{*identifier, *parsedTarget, *destination};
}

std::optional<QUrl> AgentSkillInstallation::destinationURL(
        const QUrl &homeDirectoryURL,
        const std::optional<QUrl> &parentDirectoryURL,
        AgentSkillInstallationTarget target)
{
    QString folder;
    switch (target) {
    case AgentSkillInstallationTarget::chatGPT:
        // Home-based targets join a fixed subfolder onto the home folder's local path. For home
        // /home/u and the claude target, that is /home/u/.claude/skills, and the result is
        // /home/u/.claude/skills/quillstem-cli.
        folder = appendingComponent(homeDirectoryURL.toLocalFile(),
                                    QStringLiteral(".agents/skills"));
        break;
    case AgentSkillInstallationTarget::claude:
        folder = appendingComponent(homeDirectoryURL.toLocalFile(),
                                    QStringLiteral(".claude/skills"));
        break;
    case AgentSkillInstallationTarget::other:
        if (!parentDirectoryURL || !parentDirectoryURL->isLocalFile())
            return std::nullopt;
        folder = parentDirectoryURL->toLocalFile();
        break;
    }
    return QUrl::fromLocalFile(appendingComponent(StandardizedPath::of(folder), skillFolderName()));
}

const QSet<QString> &AgentSkillInstallation::managedSkillFiles()
{
    // Built once, on first use. Its first entry is the same text as markerFileName().
    static const QSet<QString> files{
            QStringLiteral(".quillstem-managed-skill"),
            QStringLiteral("SKILL.md"),
            QStringLiteral("agents/openai.yaml"),
            QStringLiteral("references/commands.md"),
    };
    return files;
}

std::optional<QUrl> AgentSkillInstallation::bundledSkillURL(const QString &resourcePath)
{
    if (resourcePath.isEmpty())
        return std::nullopt;
    const QString path = appendingComponent(resourcePath, skillFolderName());
    // isSymLink looks at the item itself, so isDir below never answers for a link's target.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

QByteArray AgentSkillInstallation::markerContents()
{
    // A byte literal with no terminator of its own: 49 bytes on the first line and 18 on the
    // second.
    return QByteArrayLiteral(
            "com.dovemill.Quillstem.agent-skill.quillstem-cli\nmanaged-format: 1\n");
}
