/*
 * Turns the JSON that a scheme listing prints into a SchemeList. readJson accepts any JSON value,
 * parseSchemeList then requires an object and takes the "workspace" body, or else the "project"
 * body, and sortedTexts turns its "schemes" and "configurations" arrays into sorted lists. Text
 * that is not JSON fails as invalidJson, a wrong shape as unexpectedFormat, while a missing or
 * mixed array only leaves its list empty.
 */
#include "SchemeListParser.h"

#include "Models/StandardOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The JSON value of any shape the text holds. QJsonDocument reads only objects and arrays, so a
// bare scalar is read as the one element of an array around it.
std::expected<QJsonValue, XcodeProjectError> readJson(QByteArrayView json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error == QJsonParseError::NoError)
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());

    // The bracketed retry only rescues one scalar: "1,2" becomes [1,2] and parses, but its two
    // elements fail the size check below, so a comma list is never taken as one value.
    QJsonParseError wrappedError;
    const QJsonDocument wrapped = QJsonDocument::fromJson(
            QByteArray("[") + json.toByteArray() + QByteArray("]"), &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().first();
    // The error reported is that of the unwrapped parse, so its offset counts in the caller's own
    // text rather than in the bracketed copy.
    return std::unexpected(XcodeProjectError::invalidJson(
            QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset)));
}

// The value when it is an array of texts only; otherwise nothing.
QStringList sortedTexts(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    QStringList texts;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array) {
        // One item that is not text empties the whole list: ["App", 3] gives no schemes at all,
        // not ["App"].
        if (!item.isString())
            return {};
        texts << item.toString();
    }
    StandardOrder::sortBy(texts, [](const QString &text) { return QStringView(text); });
    return texts;
}

} // namespace

std::expected<SchemeList, XcodeProjectError> parseSchemeList(QByteArrayView json)
{
    const auto value = readJson(json);
    if (!value)
        return std::unexpected(value.error());
    // A scalar or array that parsed is still no listing.
    if (!value->isObject())
        return std::unexpected(XcodeProjectError::unexpectedFormat());
    const QJsonObject top = value->toObject();
    // The presence of the key alone decides: a "workspace" whose value is not an object fails even
    // when "project" holds a valid object.
    const QJsonValue body = top.contains(QLatin1String("workspace"))
            ? top.value(QLatin1String("workspace"))
            : top.value(QLatin1String("project"));
    if (!body.isObject())
        return std::unexpected(XcodeProjectError::unexpectedFormat());

    SchemeList list;
    list.schemes = sortedTexts(body.toObject().value(QLatin1String("schemes")));
    list.buildConfigurations = sortedTexts(body.toObject().value(QLatin1String("configurations")));
    // Also taken when "configurations" is there but empty or holds a non-text item.
    if (list.buildConfigurations.isEmpty())
        list.buildConfigurations = {QStringLiteral("Debug"), QStringLiteral("Release")};
    return list;
}
