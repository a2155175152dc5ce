/*
 * Implements the JSON vocabulary value types share: decoding errors and their messages, the text
 * forms of dates and UUIDs, typed single-key reads, and two encodings, indented for files and
 * compact for socket responses. Writing cuts dates to whole seconds in UTC and UUIDs to upper
 * case, while reading checks the exact shape of the text with a regular expression before Qt
 * parses it. Compact output takes QJsonDocument's encoding and rewrites every slash as "\/";
 * compactStringContent writes the inside of one string by hand from UTF-16, so a large text can go
 * out in pieces, with an SSE2 fast path for runs of plain ASCII.
 */
#include "JsonSupport.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

// Each kind quotes the key, and all but missingKey append the detail; e.g. wrongType with key "id"
// and detail "a text" reads: The value of "id" is not a text.
QString JsonDecodingError::description() const
{
    switch (kind) {
    case Kind::missingKey:
        return QStringLiteral("The key \"%1\" is missing.").arg(key);
    case Kind::wrongType:
        return QStringLiteral("The value of \"%1\" is not %2.").arg(key, detail);
    case Kind::invalidValue:
        // An empty key stands for the document as a whole, so the quoted name is left out.
        if (key.isEmpty())
            return QStringLiteral("The value is not valid: %1.").arg(detail);
        return QStringLiteral("The value of \"%1\" is not valid: %2.").arg(key, detail);
    case Kind::notJson:
        return QStringLiteral("The data is not a JSON object: %1.").arg(detail);
    }
    return {};
}

namespace Json {

namespace {

JsonDecodingError missing(const QString &key)
{
    return {JsonDecodingError::Kind::missingKey, key, {}};
}

// The phrase finishes the sentence "is not …", so it carries its article.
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
    // Strings, Booleans, arrays and objects are never whole numbers, even "7".
    if (!value.isDouble())
        return std::nullopt;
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

// Goes through whole seconds since the epoch, so milliseconds are dropped and the result is in UTC
// whatever zone the input had; e.g. 10:30:00.750 at +01:00 becomes 09:30:00 UTC. An invalid date
// is returned unchanged.
QDateTime wholeSeconds(const QDateTime &date)
{
    if (!date.isValid())
        return date;
    return QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC);
}

QString formatDate(const QDateTime &date)
{
    // Cutting first leaves no fraction and a UTC time, so the text reads back through parseDate to
    // the same value.
    return wholeSeconds(date).toString(Qt::ISODate);
}

std::optional<QDateTime> parseDate(const QString &text)
{
    // Text without a zone, with a space in place of the T, or without seconds fails here before Qt
    // parses it; the offset may be written with or without a colon.
    static const QRegularExpression shape(
            QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:?\d{2})$)"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    // The millisecond form is tried first so a fraction is kept; plain ISODate is the fallback
    // when that form does not read the text.
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // Whatever offset was written, the result is in UTC, e.g. 10:30:00+01:00 gives 09:30:00 UTC;
    // the fraction, unlike in formatDate, is kept.
    return date.toUTC();
}

QString formatUuid(const QUuid &uuid)
{
    // Upper-casing gives the 36-character form the reads accept in either case.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(
            "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // Braces and every other form fail here, so only the bare 8-4-4-4-12 text reaches
    // QUuid::fromString.
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

JsonResult<QString> requiredString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Only an undefined value is missing; a null in a required field is reported as the wrong
    // type.
    if (value.isUndefined())
        return std::unexpected(missing(key));
    if (!value.isString())
        return std::unexpected(wrongType(key, "a text"));
    return value.toString();
}

JsonResult<std::optional<QString>> optionalString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Absent and null both become an empty optional; any other non-string value is still an error.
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
    // Integers go through wholeNumber, so 2.0 reads as 2, while 2.5 or a string is a wrong type.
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

JsonResult<double> requiredDouble(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return std::unexpected(missing(key));
    // Any number passes, including ones the parser kept as integers.
    if (!value.isDouble())
        return std::unexpected(wrongType(key, "a number"));
    return value.toDouble();
}

JsonResult<QDateTime> requiredDate(const QJsonObject &object, const QString &key)
{
    // A value that is not a string fails here with the string read's own error, "is not a text";
    // only a string of the wrong shape gets invalidValue.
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
    // Absence is tested here because requiredDate would report null as a wrong type rather than
    // absent.
    if (isAbsent(object.value(key)))
        return std::optional<QDateTime>();
    auto date = requiredDate(object, key);
    if (!date)
        return std::unexpected(date.error());
    return std::optional<QDateTime>(*date);
}

JsonResult<QUuid> requiredUuid(const QJsonObject &object, const QString &key)
{
    // The same two-stage check as requiredDate: type errors from the string read, shape errors
    // from parseUuid.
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
    // The first element that is not a string fails the whole read; the error names the array's
    // key, not the element's index.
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
    for (auto it = inner->constBegin(); it != inner->constEnd(); ++it) {
        // Any value that is not a string fails the read under the outer key; an empty object gives
        // an empty map.
        if (!it.value().isString())
            return std::unexpected(wrongType(key, "an object of texts"));
        result.insert(it.key(), it.value().toString());
    }
    return result;
}

QJsonObject fromStringMap(const QMap<QString, QString> &map)
{
    QJsonObject object;
    // Every value is written as a JSON string, so requiredStringMap reads the result back.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QByteArray toIndentedJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray escapeSlashes(const QByteArray &json)
{
    // One pass to count, one to copy: replacing in place would move the rest of a large
    // response once for every slash in it.
    const char *from = json.constData();
    const char *const end = from + json.size();
    // Counting first sizes the output exactly, one extra byte per slash: the 5 bytes "a/b", quotes
    // included, become the 6 bytes "a\/b".
    const auto slashes = std::count(from, end, '/');
    // Nothing to escape, so the input is returned as it is.
    if (slashes == 0)
        return json;
    QByteArray escaped(json.size() + slashes, Qt::Uninitialized);
    char *to = escaped.data();
    while (from < end) {
        // memchr finds the next slash, and everything before it is copied in one block.
        const auto *slash = static_cast<const char *>(std::memchr(from, '/', size_t(end - from)));
        const char *stop = slash ? slash : end;
        std::memcpy(to, from, size_t(stop - from));
        to += stop - from;
        // No slash is left: the tail was the last block, and to now sits exactly at the end of
        // escaped.
        if (!slash)
            break;
        *to++ = '\\';
        *to++ = '/';
        from = slash + 1;
    }
    return escaped;
}

namespace {

// Copies the units from `in` on that stand for themselves in a JSON string (printable ASCII
// but the quote, the backslash and the slash) eight at a time, up to the first that does not.
// A long log is mostly such runs; the loop below takes the rest one unit at a time. Writes up
// to eight bytes at `out`, which has room for six times what is left.
void copyPlainRun(const char16_t *&in, const char16_t *end, char *&out)
{
#if defined(__SSE2__)
    // Eight UTF-16 units fit one 128-bit register; each constant repeats its value in all eight
    // lanes.
    const __m128i belowSpace = _mm_set1_epi16(0x20);
    const __m128i aboveAscii = _mm_set1_epi16(0x7F);
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    const __m128i slash = _mm_set1_epi16('/');
    while (end - in >= 8) {
        // An unaligned load; the loop runs only while eight units remain, so it never reads past
        // end.
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        // Signed: units from 0x8000 on read as negative, below the space.
        const __m128i special
                = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(units, belowSpace),
                                            _mm_cmpgt_epi16(units, aboveAscii)),
                               _mm_or_si128(_mm_cmpeq_epi16(units, quote),
                                            _mm_or_si128(_mm_cmpeq_epi16(units, backslash),
                                                         _mm_cmpeq_epi16(units, slash))));
        // movemask takes one bit per byte, so each 16-bit lane gives two equal bits.
        const int mask = _mm_movemask_epi8(special);
        // All eight units are packed to bytes and stored before it is known how many are plain;
        // the packing is exact for plain units, which are below 0x80, and bytes past the run are
        // overwritten by later writes or cut by the final truncate.
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(units, units));
        // The lowest set bit halved is the index of the first special unit; e.g. when the third
        // unit is a quote, bits 4 and 5 are set and plain is 2.
        const int plain = mask == 0 ? 8 : __builtin_ctz(unsigned(mask)) / 2;
        in += plain;
        out += plain;
        // A special unit ends the run so the loop below can escape it.
        if (plain < 8)
            return;
    }
#else
    // Without SSE2 nothing is copied here and every unit takes the loop below, one at a time.
    Q_UNUSED(in);
    Q_UNUSED(end);
    Q_UNUSED(out);
#endif
}

} // namespace

QByteArray compactStringContent(QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    // Six bytes are the most one code unit can take ("\u001f"); a pair takes four.
    QByteArray content(text.size() * 6, Qt::Uninitialized);
    char *out = content.data();
    const char16_t *in = text.utf16();
    const char16_t *const end = in + text.size();
    const auto escapedUnit = [&](char16_t unit) {
        *out++ = '\\';
        *out++ = 'u';
        *out++ = hex[(unit >> 12) & 0xF];
        *out++ = hex[(unit >> 8) & 0xF];
        *out++ = hex[(unit >> 4) & 0xF];
        *out++ = hex[unit & 0xF];
    };
    while (in < end) {
        // The fast path may use up the rest of the text, hence the check before a unit is taken.
        copyPlainRun(in, end, out);
        if (in == end)
            break;
        // Units from 0x80 to 0x7FF become two bytes, e.g. 0xE9 as C3 A9; the rest of the basic
        // plane takes three.
        const char16_t unit = *in++;
        // Printable ASCII, 0x7F included, is copied as it is, with quote, backslash and slash
        // preceded by a backslash.
        if (unit >= 0x20 && unit < 0x80) {
            if (unit == u'"' || unit == u'\\' || unit == u'/')
                *out++ = '\\';
            *out++ = char(unit);
        } else if (unit < 0x20) {
            switch (unit) {
            case u'\b':
                *out++ = '\\';
                *out++ = 'b';
                break;
            case u'\t':
                *out++ = '\\';
                *out++ = 't';
                break;
            case u'\n':
                *out++ = '\\';
                *out++ = 'n';
                break;
            case u'\f':
                *out++ = '\\';
                *out++ = 'f';
                break;
            case u'\r':
                *out++ = '\\';
                *out++ = 'r';
                break;
            default:
                escapedUnit(unit);
            }
        } else if (unit < 0x800) {
            *out++ = char(0xC0 | (unit >> 6));
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && in < end && QChar::isLowSurrogate(*in)) {
            // A valid pair takes two units and gives four bytes, e.g. U+1F600 as F0 9F 98 80.
            const char32_t point = QChar::surrogateToUcs4(unit, *in++);
            *out++ = char(0xF0 | (point >> 18));
            *out++ = char(0x80 | ((point >> 12) & 0x3F));
            *out++ = char(0x80 | ((point >> 6) & 0x3F));
            *out++ = char(0x80 | (point & 0x3F));
        } else if (QChar::isSurrogate(unit)) {
            // A surrogate with no partner has no UTF-8 form, so it is escaped instead.
            escapedUnit(unit);
        } else {
            *out++ = char(0xE0 | (unit >> 12));
            *out++ = char(0x80 | ((unit >> 6) & 0x3F));
            *out++ = char(0x80 | (unit & 0x3F));
        }
    }
    // The buffer was sized for the worst case; cutting at out keeps only the bytes written.
    content.truncate(out - content.constData());
    return content;
}

QByteArray toCompactJson(const QJsonObject &object)
{
    // "/" never appears outside a string in JSON, so escaping every one is safe.
    return escapeSlashes(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

JsonResult<QJsonObject> parseObject(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Syntax errors carry the parser's message as the detail and no key.
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(
                JsonDecodingError{JsonDecodingError::Kind::notJson, {}, error.errorString()});
    // Valid JSON whose top level is an array or a scalar is refused too.
    if (!document.isObject())
        return std::unexpected(JsonDecodingError{JsonDecodingError::Kind::notJson,
                                                 {},
                                                 QStringLiteral("the top level is not an object")});
    return document.object();
}

} // namespace Json
