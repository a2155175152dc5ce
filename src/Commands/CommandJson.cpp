/*
 * Implements CommandJsonReader's typed reads on top of the Json helpers, passing each result
 * through take() so the first error is kept and later reads return defaults. The 32-bit reads
 * first read a 64-bit integer and then range-check it. The error builders join key paths and quote
 * the peer's words for messages.
 */
#include "CommandJson.h"

#include <limits>

namespace {

// Both bounds are inclusive: 2147483647 fits, while 2147483648 and -2147483649 give none.
std::optional<qint32> fitsInteger32(qint64 value)
{
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

// A word from the peer goes into an error message: short, and with no control characters that
// could break the message's one line where a client prints it.
QString quotedWord(const QString &word)
{
    constexpr qsizetype longest = 40;
    // The word is cut at 40 UTF-16 units. If the cut ends on the first half of a surrogate pair,
    // that half is dropped too, so no unpaired unit is shown.
    QStringView kept = QStringView(word).left(longest);
    if (!kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1);
    QString shown;
    for (const QChar character : kept) {
        if (character.unicode() < 0x20 || character.unicode() == 0x7f)
            shown += QStringLiteral("\\u%1").arg(character.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += character;
    }
    // The length check uses the uncut word, so a 41-unit word shows 40 units (or 39 after a
    // dropped high surrogate) plus the mark.
    if (word.size() > longest)
        shown += QChar(0x2026);
    return QChar(0x201c) + shown + QChar(0x201d);
}

JsonDecodingError outsideInteger32(const QString &key)
{
    return {JsonDecodingError::Kind::invalidValue, key, QStringLiteral("outside the 32-bit range")};
}

} // namespace

JsonDecodingError CommandJsonReader::prefixed(const QString &path, JsonDecodingError error)
{
    // An empty inner key becomes the path itself, "[2]" under "stages" gives "stages[2]", and
    // "outcome" under "stages[2]" gives "stages[2].outcome"; applied at each level, paths grow
    // outward.
    error.key = error.key.isEmpty()
            ? path
            : (error.key.startsWith(QLatin1Char('[')) ? path + error.key
                                                      : path + QLatin1Char('.') + error.key);
    return error;
}

JsonDecodingError CommandJsonReader::unknownWord(const QString &key, const QString &word)
{
    return {JsonDecodingError::Kind::invalidValue,
            key,
            QStringLiteral("%1 is not one of its words").arg(quotedWord(word))};
}

QString CommandJsonReader::string(const QString &key)
{
    return take(Json::requiredString(m_object, key));
}

std::optional<QString> CommandJsonReader::optionalString(const QString &key)
{
    return take(Json::optionalString(m_object, key));
}

bool CommandJsonReader::boolean(const QString &key)
{
    return take(Json::requiredBool(m_object, key));
}

std::optional<bool> CommandJsonReader::optionalBoolean(const QString &key)
{
    return take(Json::optionalBool(m_object, key));
}

qint64 CommandJsonReader::integer(const QString &key)
{
    return take(Json::requiredInteger(m_object, key));
}

std::optional<qint64> CommandJsonReader::optionalInteger(const QString &key)
{
    return take(Json::optionalInteger(m_object, key));
}

qint32 CommandJsonReader::integer32(const QString &key)
{
    const qint64 value = integer(key);
    // A missing key or an earlier failure already set m_error; returning 0 keeps that first error
    // instead of a range error.
    if (m_error)
        return 0;
    if (const auto fitting = fitsInteger32(value))
        return *fitting;
    return fail<qint32>(outsideInteger32(key));
}

std::optional<qint32> CommandJsonReader::optionalInteger32(const QString &key)
{
    const std::optional<qint64> value = optionalInteger(key);
    // Absent or null stays absent without a range check; only a present value can be outside the
    // range.
    if (m_error || !value)
        return std::nullopt;
    if (const auto fitting = fitsInteger32(*value))
        return fitting;
    return fail<std::optional<qint32>>(outsideInteger32(key));
}

std::optional<double> CommandJsonReader::optionalNumber(const QString &key)
{
    // A missing key and null give none, and any other non-number is a wrong type; integers and
    // fractions both pass as double.
    if (m_error)
        return std::nullopt;
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        return fail<std::optional<double>>(JsonDecodingError{
                JsonDecodingError::Kind::wrongType, key, QStringLiteral("a number")});
    return value.toDouble();
}

QDateTime CommandJsonReader::date(const QString &key)
{
    return take(Json::requiredDate(m_object, key));
}

std::optional<QDateTime> CommandJsonReader::optionalDate(const QString &key)
{
    return take(Json::optionalDate(m_object, key));
}

QUuid CommandJsonReader::uuid(const QString &key)
{
    return take(Json::requiredUuid(m_object, key));
}

std::optional<QUuid> CommandJsonReader::optionalUuid(const QString &key)
{
    return take(Json::optionalUuid(m_object, key));
}

QStringList CommandJsonReader::stringList(const QString &key)
{
    return take(Json::requiredStringArray(m_object, key));
}

QMap<QString, QString> CommandJsonReader::stringMap(const QString &key)
{
    return take(Json::requiredStringMap(m_object, key));
}
