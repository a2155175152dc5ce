/*
 * Freezes a configuration into plain texts and converts that snapshot to and from JSON. One table
 * of key names and member pointers drives both toJson and fromJson, so a text field listed there
 * is written and read together. The id is handled apart from the table because it is a UUID, not a
 * text.
 */
#include "RunnerOperationConfigurationSnapshot.h"

#include "Models/JsonReading.h"
#include "Models/JsonTextForms.h"
#include "Models/RunnerConfiguration.h"

#include <array>

namespace {

// Every field but the id is a required text; one table keeps writing and reading in step.
using TextField = QString RunnerOperationConfigurationSnapshot::*;
// The size, ten, equals the number of text members; a new text member needs both a new entry and a
// larger size.
const std::array<std::pair<const char *, TextField>, 10> textFields{{
        {"name", &RunnerOperationConfigurationSnapshot::name},
        {"xcodeName", &RunnerOperationConfigurationSnapshot::xcodeName},
        {"xcodePath", &RunnerOperationConfigurationSnapshot::xcodePath},
        {"projectPath", &RunnerOperationConfigurationSnapshot::projectPath},
        {"containerKind", &RunnerOperationConfigurationSnapshot::containerKind},
        {"scheme", &RunnerOperationConfigurationSnapshot::scheme},
        {"destinationID", &RunnerOperationConfigurationSnapshot::destinationID},
        {"destinationName", &RunnerOperationConfigurationSnapshot::destinationName},
        {"destinationPlatform", &RunnerOperationConfigurationSnapshot::destinationPlatform},
        {"buildConfiguration", &RunnerOperationConfigurationSnapshot::buildConfiguration},
}};

} // namespace

RunnerOperationConfigurationSnapshot RunnerOperationConfigurationSnapshot::of(
        const RunnerConfiguration &configuration)
{
    // Values follow the struct's declared member order; any container kind other than workspace is
    // recorded as "project".
    return RunnerOperationConfigurationSnapshot{
            configuration.id,
            configuration.name,
            configuration.xcode.displayName(),
            configuration.xcode.appPath,
            configuration.container.path,
            configuration.container.kind == ProjectContainerKind::workspace
                    ? QStringLiteral("workspace")
                    : QStringLiteral("project"),
            configuration.scheme,
            configuration.destination.identifier,
            configuration.destination.name,
            configuration.destination.platform,
            configuration.buildConfiguration,
    };
}

QJsonObject RunnerOperationConfigurationSnapshot::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), Json::formatUuid(id)}};
    // this->*field reads the member each entry points to; the written keys take QJsonObject's own
    // order, not the table's.
    for (const auto &[key, field] : textFields)
        object.insert(QLatin1String(key), this->*field);
    return object;
}

JsonResult<RunnerOperationConfigurationSnapshot> RunnerOperationConfigurationSnapshot::fromJson(
        const QJsonObject &object)
{
    RunnerOperationConfigurationSnapshot snapshot;
    auto id = Json::requiredUuid(object, QStringLiteral("id"));
    if (!id)
        return std::unexpected(id.error());
    snapshot.id = *id;
    // Texts are read in table order, so the first missing key in that order is the one reported,
    // and the partly filled snapshot is discarded.
    for (const auto &[key, field] : textFields) {
        auto text = Json::requiredString(object, QString::fromLatin1(key));
        if (!text)
            return std::unexpected(text.error());
        snapshot.*field = std::move(*text);
    }
    return snapshot;
}
