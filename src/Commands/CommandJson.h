/*
 * Declares CommandJsonReader for use inside a record's fromJson. The caller makes one reader over
 * the object and calls one read per field inside a braced initializer, which C++ evaluates left to
 * right. Then finish() gets the built record and returns it or the first error. fail() stores an
 * error only when none is held, and every read checks m_error first, so reads after a failure
 * return value-initialized placeholders. Nested records go through Record::fromJson, and their
 * error keys get the field or "key[index]" path in front. CommandJson is the writing side and
 * builds arrays from records' toJson() or from string lists.
 */
#pragma once

#include "Models/JsonDecodingError.h"
#include "Models/JsonReading.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <optional>
#include <utility>

// Reads the fields of one protocol record in declaration order. The first failure wins, names
// the key path ("stages[2].outcome") and stops every later read, which then hands back a
// placeholder so that a record can still be built in one braced list; finish() returns only
// that first error. Required fields refuse a missing key and null; optional ones take both as
// absent; keys that name no field are never looked at.
class CommandJsonReader
{
public:
    explicit CommandJsonReader(QJsonObject object)
        : m_object(std::move(object))
    { }

    QString string(const QString &key);
    std::optional<QString> optionalString(const QString &key);
    bool boolean(const QString &key);
    std::optional<bool> optionalBoolean(const QString &key);
    qint64 integer(const QString &key);
    std::optional<qint64> optionalInteger(const QString &key);
    qint32 integer32(const QString &key);
    std::optional<qint32> optionalInteger32(const QString &key);
    std::optional<double> optionalNumber(const QString &key);
    QDateTime date(const QString &key);
    std::optional<QDateTime> optionalDate(const QString &key);
    QUuid uuid(const QString &key);
    std::optional<QUuid> optionalUuid(const QString &key);
    QStringList stringList(const QString &key);
    QMap<QString, QString> stringMap(const QString &key);

    template<typename Record>
    Record record(const QString &key)
    {
        // After an earlier failure the lookup is skipped, so a later missing nested key cannot
        // replace the first error.
        if (m_error)
            return {};
        auto inner = Json::requiredObject(m_object, key);
        if (!inner)
            return fail<Record>(inner.error());
        return nested<Record>(key, *inner);
    }

    template<typename Record>
    std::optional<Record> optionalRecord(const QString &key)
    {
        if (m_error)
            return {};
        auto inner = Json::optionalObject(m_object, key);
        if (!inner)
            return fail<std::optional<Record>>(inner.error());
        // A result that is not an error but holds no object means the field is absent.
        if (!*inner)
            return std::nullopt;
        return nested<Record>(key, **inner);
    }

    template<typename Record>
    QList<Record> recordList(const QString &key)
    {
        if (m_error)
            return {};
        auto array = Json::requiredArray(m_object, key);
        if (!array)
            return fail<QList<Record>>(array.error());
        return recordsOf<Record>(key, *array);
    }

    template<typename Record>
    std::optional<QList<Record>> optionalRecordList(const QString &key)
    {
        if (m_error)
            return {};
        // Absent and null are settled here because recordList refuses both; a present non-array
        // still fails there.
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return recordList<Record>(key);
    }

    // An enumeration written as its word; parse maps an exact word to its case.
    template<typename Enum>
    Enum enumeration(const QString &key, std::optional<Enum> (*parse)(QStringView))
    {
        // string() records a missing or non-string key first, and only a word actually read
        // reaches parse. An unmatched word, such as "paused" under "state", fails with the word
        // quoted in the message.
        const QString word = string(key);
        if (m_error)
            return {};
        if (const auto value = parse(word))
            return *value;
        return fail<Enum>(unknownWord(key, word));
    }

    template<typename Enum>
    std::optional<Enum> optionalEnumeration(const QString &key,
                                            std::optional<Enum> (*parse)(QStringView))
    {
        const std::optional<QString> word = optionalString(key);
        if (m_error || !word)
            return std::nullopt;
        if (const auto value = parse(*word))
            return value;
        return fail<std::optional<Enum>>(unknownWord(key, *word));
    }

    template<typename Record>
    JsonResult<Record> finish(Record record) const
    {
        // When any read failed, the record built from placeholders is discarded and only the first
        // error is returned.
        if (m_error)
            return std::unexpected(*m_error);
        return record;
    }

private:
    template<typename T>
    T fail(JsonDecodingError error)
    {
        // A later failure is ignored, but a default is still returned so the caller's expression
        // completes.
        if (!m_error)
            m_error = std::move(error);
        return T{};
    }

    template<typename T>
    T take(JsonResult<T> result)
    {
        // After a failure the helper's result is ignored, even a successful one.
        if (m_error)
            return T{};
        if (!result)
            return fail<T>(result.error());
        return std::move(*result);
    }

    template<typename Record>
    Record nested(const QString &path, const QJsonObject &object)
    {
        // The nested fromJson sees only the inner object, so its error keys are relative and get
        // prefixed here.
        auto inner = Record::fromJson(object);
        if (!inner)
            return fail<Record>(prefixed(path, inner.error()));
        return std::move(*inner);
    }

    template<typename Record>
    QList<Record> recordsOf(const QString &key, const QJsonArray &array)
    {
        QList<Record> records;
        records.reserve(array.size());
        for (qsizetype index = 0; index < array.size(); ++index) {
            // Each element's path is "key[index]", such as "stages[2]".
            const QString path = QStringLiteral("%1[%2]").arg(key).arg(index);
            const QJsonValue element = array.at(index);
            // A non-object element fails the list at its index, and the elements decoded before it
            // are dropped.
            if (!element.isObject())
                return fail<QList<Record>>(JsonDecodingError{
                        JsonDecodingError::Kind::wrongType, path, QStringLiteral("an object")});
            records.append(nested<Record>(path, element.toObject()));
            // At the first element that fails to decode, an empty list is returned rather than a
            // partial one.
            if (m_error)
                return {};
        }
        return records;
    }

    static JsonDecodingError prefixed(const QString &path, JsonDecodingError error);
    static JsonDecodingError unknownWord(const QString &key, const QString &word);

    QJsonObject m_object;
    std::optional<JsonDecodingError> m_error;
};

namespace CommandJson {

// Records written in their order; every record type has toJson().
template<typename Record>
QJsonArray array(const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    return array;
}

inline QJsonArray array(const QStringList &texts)
{
    return QJsonArray::fromStringList(texts);
}

} // namespace CommandJson
