/*
 * Copies a scheme's run destination into its command-protocol record and moves that record to and
 * from JSON. The four required strings are always written, and the two optional ones appear only
 * when set.
 */
#include "QuillstemCommandDestination.h"

#include "Commands/CommandJson.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

QuillstemCommandDestination QuillstemCommandDestination::from(const RunDestination &destination)
{
    // id comes from RunDestination::id(), the joined identity. identifier is copied as is, so the
    // two differ by the platform prefix.
    return {.id = destination.id(),
            .identifier = destination.identifier,
            .name = destination.name,
            .platform = destination.platform,
            .operatingSystem = destination.operatingSystem,
            .architecture = destination.architecture};
}

QJsonObject QuillstemCommandDestination::toJson() const
{
    QJsonObject object{
            {u"id"_s, id},
            {u"identifier"_s, identifier},
            {u"name"_s, name},
            {u"platform"_s, platform},
    };
    // operatingSystem and architecture are std::optional, so they go through insertOptional
    // instead of the fixed initializer above.
    Json::insertOptional(object, u"operatingSystem"_s, operatingSystem);
    Json::insertOptional(object, u"architecture"_s, architecture);
    return object;
}

JsonResult<QuillstemCommandDestination> QuillstemCommandDestination::fromJson(
        const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandDestination destination{
            .id = read.string(u"id"_s),
            .identifier = read.string(u"identifier"_s),
            .name = read.string(u"name"_s),
            .platform = read.string(u"platform"_s),
            .operatingSystem = read.optionalString(u"operatingSystem"_s),
            .architecture = read.optionalString(u"architecture"_s),
    };
    return read.finish(std::move(destination));
}
