/*
 * Reads and writes the list of tracked skill installations as one versioned JSON object at a
 * single file URL. decode checks the object's shape, version and every entry; loadInstallations
 * adds a size-bounded read and validate in front of it, and saveInstallations runs the same
 * validate before writing, so a list refused on reading is also refused on saving. A missing file
 * loads as an empty list, and any content that cannot be read or decoded loads as
 * invalidStoredValue.
 */
#include "AgentSkillInstallationStore.h"

#include "Models/IndentedJson.h"
#include "Models/JsonReading.h"
#include "Platform/AppPaths.h"
#include "Platform/OwnFiles.h"
#include "Platform/PrivateFiles.h"
#include "Services/FileTree.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>

namespace {

const QString installationsKey = QStringLiteral("installations");
const QString versionKey = QStringLiteral("version");
constexpr qint64 currentVersion = 1;

// One bad entry refuses the whole list: nothing is dropped quietly, so a load never returns a list
// shorter than the file holds.
std::optional<QList<AgentSkillInstallation>> decode(const QByteArray &data)
{
    const auto object = Json::parseObject(data);
    if (!object)
        return std::nullopt;
    const auto version = Json::requiredInteger(*object, versionKey);
    const auto array = Json::requiredArray(*object, installationsKey);
    // A version other than currentVersion, for example 2, is refused outright instead of being
    // read as if it were version 1.
    if (!version || !array || *version != currentVersion)
        return std::nullopt;
    QList<AgentSkillInstallation> installations;
    installations.reserve(array->size());
    for (const QJsonValue &value : *array) {
        if (!value.isObject())
            return std::nullopt;
        auto installation = AgentSkillInstallation::fromJson(value.toObject());
        if (!installation)
            return std::nullopt;
        installations.append(*std::move(installation));
    }
    return installations;
}

} // namespace

AgentSkillInstallationStore::AgentSkillInstallationStore(std::optional<QUrl> fileURL)
    : m_fileURL(fileURL ? *std::move(fileURL) : defaultFileURL())
{ }

QUrl AgentSkillInstallationStore::defaultFileURL()
{
    return QUrl::fromLocalFile(AppPaths::standard().agentSkillInstallationsFile());
}

std::expected<QList<AgentSkillInstallation>, AgentSkillInstallationStoreError>
AgentSkillInstallationStore::loadInstallations() const
{
    const QString path = m_fileURL.toLocalFile();
    // No file is the state before the first save, not a fault: it loads as an empty list.
    if (!FileTree::itemExists(path))
        return QList<AgentSkillInstallation>();
    // Only a regular file is read (through a link, if the user keeps one): opening a pipe
    // would stall the main thread. A list of a few folders stays far below the bound.
    constexpr qint64 maximumFileSize = 1024 * 1024;
    const auto data = OwnFiles::read(path, maximumFileSize);
    if (!data)
        return std::unexpected(AgentSkillInstallationStoreError::invalidStoredValue());
    auto installations = decode(*data);
    if (!installations || !validate(*installations))
        return std::unexpected(AgentSkillInstallationStoreError::invalidStoredValue());
    return *std::move(installations);
}

std::expected<void, AgentSkillInstallationStoreError>
AgentSkillInstallationStore::saveInstallations(const QList<AgentSkillInstallation> &installations)
{
    // Checked before the file is touched, so a list with a repeated id or destination, or a URL
    // that is not a local file, fails with saveFailed and leaves the existing file as it was.
    if (!validate(installations) || !m_fileURL.isLocalFile())
        return std::unexpected(AgentSkillInstallationStoreError::saveFailed());
    QJsonArray array;
    for (const AgentSkillInstallation &installation : installations)
        array.append(installation.toJson());
    const QJsonObject snapshot{{installationsKey, array}, {versionKey, currentVersion}};
    if (!PrivateFiles::writeFile(m_fileURL.toLocalFile(), Json::toIndentedJson(snapshot)))
        return std::unexpected(AgentSkillInstallationStoreError::saveFailed());
    return {};
}

// Two passes: every destination is checked first, then repeats. The comparison is exact, so
// entries with the same destinationPath but different ids fail, while two paths spelled
// differently for the same folder both pass.
bool AgentSkillInstallationStore::validate(const QList<AgentSkillInstallation> &installations)
{
    for (const AgentSkillInstallation &installation : installations) {
        if (!installation.hasValidDestinationPath())
            return false;
    }
    QSet<QUuid> ids;
    QSet<QString> paths;
    for (const AgentSkillInstallation &installation : installations) {
        if (ids.contains(installation.id) || paths.contains(installation.destinationPath))
            return false;
        ids.insert(installation.id);
        paths.insert(installation.destinationPath);
    }
    return true;
}
