/*
 * Moves one discovery result to and from JSON. It holds five lists of found toolchains,
 * containers, schemes, configurations and destinations, plus up to three selections. Nested
 * records are written through CommandJson::array and read back per element type with recordList.
 */
#include "QuillstemCommandDiscovery.h"

#include "Commands/CommandJson.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

QJsonObject QuillstemCommandDiscovery::toJson() const
{
    // The five lists are written unconditionally, so a discovery that stopped early still carries
    // each key, with an empty array.
    QJsonObject object{
            {u"xcodes"_s, CommandJson::array(xcodes)},
            {u"containers"_s, CommandJson::array(containers)},
            {u"schemes"_s, CommandJson::array(schemes)},
            {u"buildConfigurations"_s, CommandJson::array(buildConfigurations)},
            {u"destinations"_s, CommandJson::array(destinations)},
    };
    // Each selection is written only when it is set; a missing key reads back as an unset
    // optional.
    Json::insertOptional(object, u"selectedXcodePath"_s, selectedXcodePath);
    Json::insertOptional(object, u"selectedProjectPath"_s, selectedProjectPath);
    Json::insertOptional(object, u"selectedScheme"_s, selectedScheme);
    return object;
}

JsonResult<QuillstemCommandDiscovery> QuillstemCommandDiscovery::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    // Each recordList call names its element type, so that type's own record decoding handles
    // every array element.
    QuillstemCommandDiscovery discovery{
            .xcodes = read.recordList<QuillstemCommandXcode>(u"xcodes"_s),
            .containers = read.recordList<QuillstemCommandContainer>(u"containers"_s),
            .schemes = read.stringList(u"schemes"_s),
            .buildConfigurations = read.stringList(u"buildConfigurations"_s),
            .destinations = read.recordList<QuillstemCommandDestination>(u"destinations"_s),
            .selectedXcodePath = read.optionalString(u"selectedXcodePath"_s),
            .selectedProjectPath = read.optionalString(u"selectedProjectPath"_s),
            .selectedScheme = read.optionalString(u"selectedScheme"_s),
    };
    return read.finish(std::move(discovery));
}
