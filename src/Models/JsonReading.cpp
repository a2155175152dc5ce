/*
 * Implements the typed single-key reads that value types decode with, plus parsing a whole
 * document into an object. Each read looks its key up once and answers a missingKey error when the
 * key is undefined, or a wrongType error naming the expected kind, so a caller can stop at the
 * first failure with the key named. Optional reads treat a missing key and null alike as absent,
 * while required reads report null as a wrong type. Dates and UUIDs are read as strings first and
 * then handed to parseDate or parseUuid, giving invalidValue when the text has the wrong shape.
 */
#include "JsonReading.h"

#include "Models/JsonTextForms.h"

#include <QJsonDocument>

namespace Json {

namespace {

// No detail: the missingKey message quotes the key alone.
JsonDecodingError missing(const QString &key)
{
    return {JsonDecodingError::Kind::missingKey, key, {}};
}

// The phrase finishes "The value of … is not …", so it carries its article.
JsonDecodingError wrongType(const QString &key, const char *expected)
{
    return {JsonDecodingError::Kind::wrongType, key, QString::fromLatin1(expected)};
}

// Missing and null alike, for every optional read.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The parser keeps a number written without fraction or exponent that fits 64 bits as that exact
// integer; any other number is a double, exact as an integer only up to 2^53. An integer field
// takes the first kind whole and the second when it is whole and exact, so no value is rounded.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // An integer the parser kept exact is returned as it is, with no range test.
    if (value.toVariant().typeId() == QMetaType::LongLong)
        return value.toInteger();
    const double d = value.toDouble();
    // 2^53; e.g. 3.0 gives 3, 3.5 fails the wholeness test, and 1e20 or NaN fail the range test,
    // which also keeps the cast to qint64 defined.
    constexpr double exactLimit = 9007199254740992.0;
    if (!(d > -exactLimit && d < exactLimit) || d != static_cast<double>(static_cast<qint64>(d)))
        return std::nullopt;
    return static_cast<qint64>(d);
}

} // namespace

JsonResult<QString> requiredString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Only undefined counts as missing; a null in a required field is reported as the wrong type.
    if (value.isUndefined())
        return std::unexpected(missing(key));
    if (!value.isString())
        return std::unexpected(wrongType(key, "a text"));
    return value.toString();
}

JsonResult<std::optional<QString>> optionalString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Null and a missing key both give an empty optional; any other wrong type still fails.
    if (isAbsent(value))
        return std::optional<QString>();
    if (!value.isString())
        return std::unexpected(wrongType(key, "a text"));
    return std::optional<QString>(value.toString());
}

JsonResult<bool> requiredBool(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return std::unexpected(missing(key));
    if (!value.isBool())
        return std::unexpected(wrongType(key, "a Boolean"));
    return value.toBool();
}

JsonResult<std::optional<bool>> optionalBool(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::optional<bool>();
    if (!value.isBool())
        return std::unexpected(wrongType(key, "a Boolean"));
    return std::optional<bool>(value.toBool());
}

JsonResult<qint64> requiredInteger(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return std::unexpected(missing(key));
    // E.g. 7 and 7.0 both read as 7, while 7.5, "7" or true are each a wrong type.
    const auto number = wholeNumber(value);
    if (!number)
        return std::unexpected(wrongType(key, "a whole number"));
    return *number;
}

JsonResult<std::optional<qint64>> optionalInteger(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::optional<qint64>();
    const auto number = wholeNumber(value);
    if (!number)
        return std::unexpected(wrongType(key, "a whole number"));
    return std::optional<qint64>(*number);
}

// Any number passes, whole or not.
JsonResult<double> requiredDouble(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return std::unexpected(missing(key));
    if (!value.isDouble())
        return std::unexpected(wrongType(key, "a number"));
    return value.toDouble();
}

JsonResult<QDateTime> requiredDate(const QJsonObject &object, const QString &key)
{
    // A non-string value fails with the string read's own error, "is not a text"; only a string of
    // the wrong shape gets invalidValue.
    auto text = requiredString(object, key);
    if (!text)
        return std::unexpected(text.error());
    const auto date = parseDate(*text);
    if (!date)
        return std::unexpected(JsonDecodingError{JsonDecodingError::Kind::invalidValue,
                                                 key,
                                                 QStringLiteral("not an ISO 8601 date")});
    return *date;
}

JsonResult<std::optional<QDateTime>> optionalDate(const QJsonObject &object, const QString &key)
{
    // Checked here first because requiredDate would report null as a wrong type, not as absent.
    if (isAbsent(object.value(key)))
        return std::optional<QDateTime>();
    auto date = requiredDate(object, key);
    if (!date)
        return std::unexpected(date.error());
    return std::optional<QDateTime>(*date);
}

JsonResult<QUuid> requiredUuid(const QJsonObject &object, const QString &key)
{
    // The same two-stage check as requiredDate: type first, then shape.
    auto text = requiredString(object, key);
    if (!text)
        return std::unexpected(text.error());
    const auto uuid = parseUuid(*text);
    if (!uuid)
        return std::unexpected(JsonDecodingError{
                JsonDecodingError::Kind::invalidValue, key, QStringLiteral("not a UUID")});
    return *uuid;
}

JsonResult<std::optional<QUuid>> optionalUuid(const QJsonObject &object, const QString &key)
{
    if (isAbsent(object.value(key)))
        return std::optional<QUuid>();
    auto uuid = requiredUuid(object, key);
    if (!uuid)
        return std::unexpected(uuid.error());
    return std::optional<QUuid>(*uuid);
}

JsonResult<QJsonObject> requiredObject(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return std::unexpected(missing(key));
    if (!value.isObject())
        return std::unexpected(wrongType(key, "an object"));
    return value.toObject();
}

JsonResult<std::optional<QJsonObject>> optionalObject(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::optional<QJsonObject>();
    if (!value.isObject())
        return std::unexpected(wrongType(key, "an object"));
    return std::optional<QJsonObject>(value.toObject());
}

JsonResult<QJsonArray> requiredArray(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Any array passes, whatever its elements hold.
    if (value.isUndefined())
        return std::unexpected(missing(key));
    if (!value.isArray())
        return std::unexpected(wrongType(key, "an array"));
    return value.toArray();
}

JsonResult<QStringList> requiredStringArray(const QJsonObject &object, const QString &key)
{
    auto array = requiredArray(object, key);
    if (!array)
        return std::unexpected(array.error());
    QStringList result;
    result.reserve(array->size());
    // The first non-string element fails the whole read, and the error names the key, not the
    // index.
    for (const QJsonValue &element : std::as_const(*array)) {
        if (!element.isString())
            return std::unexpected(wrongType(key, "an array of texts"));
        result.append(element.toString());
    }
    return result;
}

JsonResult<QMap<QString, QString>> requiredStringMap(const QJsonObject &object, const QString &key)
{
    auto inner = requiredObject(object, key);
    if (!inner)
        return std::unexpected(inner.error());
    QMap<QString, QString> result;
    // Any non-string value fails under the outer key; an empty object gives an empty map.
    for (auto it = inner->constBegin(); it != inner->constEnd(); ++it) {
        if (!it.value().isString())
            return std::unexpected(wrongType(key, "an object of texts"));
        result.insert(it.key(), it.value().toString());
    }
    return result;
}

JsonResult<QJsonObject> parseObject(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Syntax errors carry the parser's message as the detail and no key, so the description starts
    // "The data is not a JSON object".
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(
                JsonDecodingError{JsonDecodingError::Kind::notJson, {}, error.errorString()});
    // Valid JSON whose top level is an array or a scalar is refused as well.
    if (!document.isObject())
        return std::unexpected(JsonDecodingError{JsonDecodingError::Kind::notJson,
                                                 {},
                                                 QStringLiteral("the top level is not an object")});
    return document.object();
}

} // namespace Json
