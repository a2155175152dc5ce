/*
 * Copies a runner's configuration snapshot into the command form, field by field, and writes and
 * reads it as a JSON object of eleven keys, one per field. Only id goes through the identifier
 * text form. The other ten are strings written and read as they stand, so text such as
 * containerKind or destinationPlatform is passed through without being checked against any
 * vocabulary here.
 */
#include "QuillstemCommandOperationConfiguration.h"

#include "Commands/CommandJson.h"
#include "Models/JsonTextForms.h"

using namespace Qt::StringLiterals;

QuillstemCommandOperationConfiguration QuillstemCommandOperationConfiguration::from(
        const RunnerOperationConfigurationSnapshot &snapshot)
{
    // The snapshot's fields match these one for one. A field added here must also get its key in
    // toJson and fromJson; otherwise it keeps its default in whichever direction lacks it.
    return {.id = snapshot.id,
            .name = snapshot.name,
            .xcodeName = snapshot.xcodeName,
            .xcodePath = snapshot.xcodePath,
            .projectPath = snapshot.projectPath,
            .containerKind = snapshot.containerKind,
            .scheme = snapshot.scheme,
            .destinationID = snapshot.destinationID,
            .destinationName = snapshot.destinationName,
            .destinationPlatform = snapshot.destinationPlatform,
            .buildConfiguration = snapshot.buildConfiguration};
}

QJsonObject QuillstemCommandOperationConfiguration::toJson() const
{
    return QJsonObject{
            {u"id"_s, Json::formatUuid(id)},
            {u"name"_s, name},
            {u"xcodeName"_s, xcodeName},
            {u"xcodePath"_s, xcodePath},
            {u"projectPath"_s, projectPath},
            {u"containerKind"_s, containerKind},
            {u"scheme"_s, scheme},
            {u"destinationID"_s, destinationID},
            {u"destinationName"_s, destinationName},
            {u"destinationPlatform"_s, destinationPlatform},
            {u"buildConfiguration"_s, buildConfiguration},
    };
}

JsonResult<QuillstemCommandOperationConfiguration> QuillstemCommandOperationConfiguration::fromJson(
        const QJsonObject &object)
{
    CommandJsonReader read(object);
    // Every key uses the plain read rather than the optional one, so none of the eleven may be
    // absent from the object. The reads run in the order written, and finish decides the result.
    QuillstemCommandOperationConfiguration configuration{
            .id = read.uuid(u"id"_s),
            .name = read.string(u"name"_s),
            .xcodeName = read.string(u"xcodeName"_s),
            .xcodePath = read.string(u"xcodePath"_s),
            .projectPath = read.string(u"projectPath"_s),
            .containerKind = read.string(u"containerKind"_s),
            .scheme = read.string(u"scheme"_s),
            .destinationID = read.string(u"destinationID"_s),
            .destinationName = read.string(u"destinationName"_s),
            .destinationPlatform = read.string(u"destinationPlatform"_s),
            .buildConfiguration = read.string(u"buildConfiguration"_s),
    };
    return read.finish(std::move(configuration));
}
