/*
 * Carries the answer of "ping" to and from JSON. toJson writes the four fields that are always
 * present and hands the two optional ones to Json::insertOptional; fromJson reads every field
 * through one CommandJsonReader, whose finish produces the result.
 */
#include "QuillstemCommandAppInfo.h"

#include "Commands/CommandJson.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

QJsonObject QuillstemCommandAppInfo::toJson() const
{
    QJsonObject object{
            {u"name"_s, name},
            {u"version"_s, version},
            {u"build"_s, build},
            {u"processIdentifier"_s, processIdentifier},
    };
    // A std::optional has no QJsonValue form, so these two fields cannot sit in the initializer
    // list above.
    Json::insertOptional(object, u"bundleIdentifier"_s, bundleIdentifier);
    Json::insertOptional(object, u"appPath"_s, appPath);
    return object;
}

JsonResult<QuillstemCommandAppInfo> QuillstemCommandAppInfo::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandAppInfo info{
            .name = read.string(u"name"_s),
            .version = read.string(u"version"_s),
            .build = read.string(u"build"_s),
            .processIdentifier = read.integer32(u"processIdentifier"_s),
            .bundleIdentifier = read.optionalString(u"bundleIdentifier"_s),
            .appPath = read.optionalString(u"appPath"_s),
    };
    return read.finish(std::move(info));
}
