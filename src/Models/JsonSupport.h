#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

// The small vocabulary every value type's JSON form is written in: ISO 8601 dates with whole
// seconds in UTC, upper-case UUIDs, and typed reads that say which key was wrong.
struct JsonDecodingError
{
    enum class Kind { missingKey, wrongType, invalidValue, notJson };
    Kind kind = Kind::invalidValue;
    QString key; // the key that could not be read; empty for the document itself
    QString detail; // what was wrong, for the description

    QString description() const;
    bool operator==(const JsonDecodingError &) const = default;
};

template<typename T>
using JsonResult = std::expected<T, JsonDecodingError>;

namespace Json {

// "2026-03-01T09:30:00Z". Fractions of a second are dropped when writing.
QString formatDate(const QDateTime &date);
// Reads "YYYY-MM-DDTHH:MM:SSZ" (also with a fraction or a numeric offset); nullopt otherwise.
std::optional<QDateTime> parseDate(const QString &text);
// A date rounded down to whole seconds in UTC, as it reads back from a file.
QDateTime wholeSeconds(const QDateTime &date);

// 36 characters, upper case, no braces.
QString formatUuid(const QUuid &uuid);
// Only the 8-4-4-4-12 form of 36 hexadecimal characters in either case; never braces.
std::optional<QUuid> parseUuid(const QString &text);

// Typed reads of one key. Optional reads accept a missing key or null as absent.
JsonResult<QString> requiredString(const QJsonObject &object, const QString &key);
JsonResult<std::optional<QString>> optionalString(const QJsonObject &object, const QString &key);
JsonResult<bool> requiredBool(const QJsonObject &object, const QString &key);
JsonResult<std::optional<bool>> optionalBool(const QJsonObject &object, const QString &key);
JsonResult<qint64> requiredInteger(const QJsonObject &object, const QString &key);
JsonResult<std::optional<qint64>> optionalInteger(const QJsonObject &object, const QString &key);
JsonResult<double> requiredDouble(const QJsonObject &object, const QString &key);
JsonResult<QDateTime> requiredDate(const QJsonObject &object, const QString &key);
JsonResult<std::optional<QDateTime>> optionalDate(const QJsonObject &object, const QString &key);
JsonResult<QUuid> requiredUuid(const QJsonObject &object, const QString &key);
JsonResult<std::optional<QUuid>> optionalUuid(const QJsonObject &object, const QString &key);
JsonResult<QJsonObject> requiredObject(const QJsonObject &object, const QString &key);
JsonResult<std::optional<QJsonObject>> optionalObject(const QJsonObject &object,
                                                      const QString &key);
JsonResult<QJsonArray> requiredArray(const QJsonObject &object, const QString &key);
JsonResult<QStringList> requiredStringArray(const QJsonObject &object, const QString &key);
JsonResult<QMap<QString, QString>> requiredStringMap(const QJsonObject &object, const QString &key);

QJsonObject fromStringMap(const QMap<QString, QString> &map);

// Writes the key only when the value is present.
template<typename T>
void insertOptional(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}
inline void insertOptional(QJsonObject &object,
                           const QString &key,
                           const std::optional<QDateTime> &value)
{
    if (value)
        object.insert(key, formatDate(*value));
}
inline void insertOptional(QJsonObject &object,
                           const QString &key,
                           const std::optional<QUuid> &value)
{
    if (value)
        object.insert(key, formatUuid(*value));
}

// Files: indented, keys sorted (QJsonObject keeps them so).
QByteArray toIndentedJson(const QJsonObject &object);
// Socket responses: compact, sorted keys, and "/" written as "\/".
QByteArray toCompactJson(const QJsonObject &object);
// Writes every "/" of encoded JSON as "\/"; safe because "/" stands only inside strings.
QByteArray escapeSlashes(const QByteArray &json);
// The inside of a JSON string (no quotes) as toCompactJson writes it: UTF-8, the escapes
// QJsonDocument writes (an unpaired surrogate as "\udXXX"), and "/" as "\/". Lets a large text
// be written in pieces that add up to the same bytes.
QByteArray compactStringContent(QStringView text);
// Parses a whole document that must be an object.
JsonResult<QJsonObject> parseObject(const QByteArray &data);

} // namespace Json
