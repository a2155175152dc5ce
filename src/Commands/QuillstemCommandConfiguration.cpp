/*
 * Flattens a saved RunnerConfiguration into the plain record that the commands exchange, and moves
 * that record to and from JSON. from() picks fields out of the nested xcode, container and
 * destination parts and works out isActive against the store's active ID. toJson and fromJson then
 * use the same sixteen keys, with the UUID, the argument list and the environment map going
 * through helper forms.
 */
#include "QuillstemCommandConfiguration.h"

#include "Commands/CommandJson.h"
#include "Models/JsonTextForms.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

QuillstemCommandConfiguration QuillstemCommandConfiguration::from(
        const RunnerConfiguration &configuration, const std::optional<QUuid> &activeConfigurationID)
{
    // isActive is false when the store has no active configuration, and otherwise true only for
    // the matching id: with active A, configuration A gives true and B gives false. The container
    // kind is kept as its wire text, so the record holds no enum.
    return {.id = configuration.id,
            .name = configuration.name,
            .isActive
            = activeConfigurationID.has_value() && *activeConfigurationID == configuration.id,
            .xcodeName = configuration.xcode.displayName(),
            .xcodePath = configuration.xcode.appPath,
            .projectPath = configuration.container.path,
            .containerKind = toWireText(configuration.container.kind),
            .scheme = configuration.scheme,
            .destinationID = configuration.destination.identifier,
            .destinationName = configuration.destination.name,
            .destinationPlatform = configuration.destination.platform,
            .buildConfiguration = configuration.buildConfiguration,
            .inheritsSchemeLaunchSettings = configuration.inheritsSchemeLaunchSettings,
            .launchArguments = configuration.additionalLaunchArguments,
            .environment = configuration.environmentOverrides,
            .allowProvisioningUpdates = configuration.allowProvisioningUpdates};
}

// The launch arguments become a JSON array and the environment a JSON object, the shapes that
// read.stringList and read.stringMap take back in fromJson.
QJsonObject QuillstemCommandConfiguration::toJson() const
{
    return QJsonObject{
            {u"id"_s, Json::formatUuid(id)},
            {u"name"_s, name},
            {u"isActive"_s, isActive},
            {u"xcodeName"_s, xcodeName},
            {u"xcodePath"_s, xcodePath},
            {u"projectPath"_s, projectPath},
            {u"containerKind"_s, containerKind},
            {u"scheme"_s, scheme},
            {u"destinationID"_s, destinationID},
            {u"destinationName"_s, destinationName},
            {u"destinationPlatform"_s, destinationPlatform},
            {u"buildConfiguration"_s, buildConfiguration},
            {u"inheritsSchemeLaunchSettings"_s, inheritsSchemeLaunchSettings},
            {u"launchArguments"_s, CommandJson::array(launchArguments)},
            {u"environment"_s, Json::fromStringMap(environment)},
            {u"allowProvisioningUpdates"_s, allowProvisioningUpdates},
    };
}

JsonResult<QuillstemCommandConfiguration> QuillstemCommandConfiguration::fromJson(
        const QJsonObject &object)
{
    CommandJsonReader read(object);
    // No field here uses an optional read, unlike the app info. containerKind comes back as plain
    // text and is not checked against the container kinds.
    QuillstemCommandConfiguration configuration{
            .id = read.uuid(u"id"_s),
            .name = read.string(u"name"_s),
            .isActive = read.boolean(u"isActive"_s),
            .xcodeName = read.string(u"xcodeName"_s),
            .xcodePath = read.string(u"xcodePath"_s),
            .projectPath = read.string(u"projectPath"_s),
            .containerKind = read.string(u"containerKind"_s),
            .scheme = read.string(u"scheme"_s),
            .destinationID = read.string(u"destinationID"_s),
            .destinationName = read.string(u"destinationName"_s),
            .destinationPlatform = read.string(u"destinationPlatform"_s),
            .buildConfiguration = read.string(u"buildConfiguration"_s),
            .inheritsSchemeLaunchSettings = read.boolean(u"inheritsSchemeLaunchSettings"_s),
            .launchArguments = read.stringList(u"launchArguments"_s),
            .environment = read.stringMap(u"environment"_s),
            .allowProvisioningUpdates = read.boolean(u"allowProvisioningUpdates"_s),
    };
    return read.finish(std::move(configuration));
}
