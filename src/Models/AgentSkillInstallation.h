#pragma once

#include "Models/AgentSkillInstallationTarget.h"
#include "Models/JsonDecodingError.h"

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One tracked place where the agent skill lives. destinationPath is the skill folder itself
// ("…/quillstem-cli"), absolute and standardized, never its parent.
struct AgentSkillInstallation
{
    QUuid id;
    AgentSkillInstallationTarget target = AgentSkillInstallationTarget::other;
    QString destinationPath;

    // Absolute, already standardized, and ending in the component "quillstem-cli" (case
    // sensitive). A path that fails this never reaches the list file.
    bool hasValidDestinationPath() const;

    QJsonObject toJson() const;
    static JsonResult<AgentSkillInstallation> fromJson(const QJsonObject &object);

    // The skill folder for a target: ~/.agents/skills/quillstem-cli for ChatGPT,
    // ~/.claude/skills/quillstem-cli for Claude, and for Other the chosen parent folder plus
    // "quillstem-cli". None for Other without a parent or with a parent that is not a file URL.
    static std::optional<QUrl> destinationURL(const QUrl &homeDirectoryURL,
                                              const std::optional<QUrl> &parentDirectoryURL,
                                              AgentSkillInstallationTarget target);

    // The relative paths every managed skill folder holds at least.
    static const QSet<QString> &managedSkillFiles();

    // The application's own copy in its resources folder, when a real folder is there (a
    // symbolic link is not one). None for a bundle without resources (an empty path).
    static std::optional<QUrl> bundledSkillURL(const QString &resourcePath);

    static QString skillFolderName() { return QStringLiteral("quillstem-cli"); }
    static QString markerFileName() { return QStringLiteral(".quillstem-managed-skill"); }
    // Exactly 67 bytes: two lines, each ended by one line feed, nothing else.
    static QByteArray markerContents();

    bool operator==(const AgentSkillInstallation &) const = default;
};
