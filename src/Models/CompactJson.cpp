#include "CompactJson.h"

#include <QJsonDocument>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

namespace Json {

QByteArray escapeSlashes(const QByteArray &json)
{
    // One pass to count, one to copy: replacing in place would move the rest of a large
    // response once for every slash in it.
    const char *from = json.constData();
    const char *const end = from + json.size();
    const auto slashes = std::count(from, end, '/');
    if (slashes == 0)
        return json;
    QByteArray escaped(json.size() + slashes, Qt::Uninitialized);
    char *to = escaped.data();
    while (from < end) {
        const auto *slash = static_cast<const char *>(std::memchr(from, '/', size_t(end - from)));
        const char *stop = slash ? slash : end;
        std::memcpy(to, from, size_t(stop - from));
        to += stop - from;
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
    const __m128i belowSpace = _mm_set1_epi16(0x20);
    const __m128i aboveAscii = _mm_set1_epi16(0x7F);
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    const __m128i slash = _mm_set1_epi16('/');
    while (end - in >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        // Signed: units from 0x8000 on read as negative, below the space.
        const __m128i special
                = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(units, belowSpace),
                                            _mm_cmpgt_epi16(units, aboveAscii)),
                               _mm_or_si128(_mm_cmpeq_epi16(units, quote),
                                            _mm_or_si128(_mm_cmpeq_epi16(units, backslash),
                                                         _mm_cmpeq_epi16(units, slash))));
        const int mask = _mm_movemask_epi8(special);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(units, units));
        const int plain = mask == 0 ? 8 : __builtin_ctz(unsigned(mask)) / 2;
        in += plain;
        out += plain;
        if (plain < 8)
            return;
    }
#else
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
        copyPlainRun(in, end, out);
        if (in == end)
            break;
        const char16_t unit = *in++;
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
            const char32_t point = QChar::surrogateToUcs4(unit, *in++);
            *out++ = char(0xF0 | (point >> 18));
            *out++ = char(0x80 | ((point >> 12) & 0x3F));
            *out++ = char(0x80 | ((point >> 6) & 0x3F));
            *out++ = char(0x80 | (point & 0x3F));
        } else if (QChar::isSurrogate(unit)) {
            escapedUnit(unit);
        } else {
            *out++ = char(0xE0 | (unit >> 12));
            *out++ = char(0x80 | ((unit >> 6) & 0x3F));
            *out++ = char(0x80 | (unit & 0x3F));
        }
    }
    content.truncate(out - content.constData());
    return content;
}

QByteArray toCompactJson(const QJsonObject &object)
{
    // "/" never appears outside a string in JSON, so escaping every one is safe.
    return escapeSlashes(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace Json
