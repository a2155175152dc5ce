/*
 * Converts an Xcode installation into the command's record and carries it to and from JSON. All
 * six fields are required in both directions.
 */
#include "QuillstemCommandXcode.h"

#include "Commands/CommandJson.h"

using namespace Qt::StringLiterals;

QuillstemCommandXcode QuillstemCommandXcode::from(const XcodeInstallation &installation)
{
    // The name comes from the installation's displayName(), not from a stored field.
    return {.name = installation.displayName(),
            .appPath = installation.appPath,
            .developerDirectory = installation.developerDirectory,
            .version = installation.version,
            .buildVersion = installation.buildVersion,
            .isCurrent = installation.isCurrent};
}

QJsonObject QuillstemCommandXcode::toJson() const
{
    // isCurrent is written even when false, and every string even when empty.
    return QJsonObject{
            {u"name"_s, name},
            {u"appPath"_s, appPath},
            {u"developerDirectory"_s, developerDirectory},
            {u"version"_s, version},
            {u"buildVersion"_s, buildVersion},
            {u"isCurrent"_s, isCurrent},
    };
}

JsonResult<QuillstemCommandXcode> QuillstemCommandXcode::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    // finish turns the reader's state into either the record or an error.
    QuillstemCommandXcode xcode{
            .name = read.string(u"name"_s),
            .appPath = read.string(u"appPath"_s),
            .developerDirectory = read.string(u"developerDirectory"_s),
            .version = read.string(u"version"_s),
            .buildVersion = read.string(u"buildVersion"_s),
            .isCurrent = read.boolean(u"isCurrent"_s),
    };
    return read.finish(std::move(xcode));
}
