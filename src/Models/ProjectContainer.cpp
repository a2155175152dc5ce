/*
 * Writes a container as a JSON object with its path and the wire text of its kind. Reading fails
 * at the first missing or non-string field, or at an unknown kind. The hash covers the same two
 * fields that equality compares.
 */
#include "ProjectContainer.h"

#include "Models/JsonReading.h"

#include <QHashFunctions>

QJsonObject ProjectContainer::toJson() const
{
    return QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("kind"), toWireText(kind)}};
}

JsonResult<ProjectContainer> ProjectContainer::fromJson(const QJsonObject &object)
{
    auto path = Json::requiredString(object, QStringLiteral("path"));
    if (!path)
        return std::unexpected(path.error());
    const QString kindKey = QStringLiteral("kind");
    auto kindText = Json::requiredString(object, kindKey);
    if (!kindText)
        return std::unexpected(kindText.error());
    const auto kind = parseProjectContainerKind(*kindText);
    if (!kind)
        return std::unexpected(JsonDecodingError{
                JsonDecodingError::Kind::invalidValue,
                kindKey,
                QStringLiteral("\"%1\" is neither \"project\" nor \"workspace\"").arg(*kindText)});
    return ProjectContainer{std::move(*path), *kind};
}

size_t qHash(const ProjectContainer &container, size_t seed) noexcept
{
    // Hashing the wire text stands for the kind, so containers that are equal under operator==
    // hash alike.
    return qHashMulti(seed, container.path, toWireText(container.kind));
}
