#include "CliAnswerOutline.h"

#include <QStringDecoder>
#include <QUuid>

#include <algorithm>

namespace {

// Whether the bytes end inside a UTF-8 character: its lead byte is there, not all of the rest.
bool endsInsideCharacter(QByteArrayView bytes)
{
    for (qsizetype back = 1; back <= std::min<qsizetype>(4, bytes.size()); ++back) {
        const uchar byte = uchar(bytes.at(bytes.size() - back));
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: its lead is further back
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back;
    }
    return false;
}

int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

} // namespace

CliAnswerOutline::CliAnswerOutline()
    : m_markerPrefix(QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + ':')
{ }

QString CliAnswerOutline::marker(qsizetype index) const
{
    return QString::fromLatin1(m_markerPrefix + QByteArray::number(index));
}

void CliAnswerOutline::add(QByteArrayView piece)
{
    for (const char byte : piece) {
        const qsizetype at = m_received++;
        if (!m_inString) {
            m_text.append(byte);
            if (byte == '"') {
                m_inString = true;
                m_leavingOut = false;
                m_stringStart = m_text.size();
                m_stringStartInLine = at + 1;
            }
            continue;
        }
        if (m_afterBackslash) {
            m_afterBackslash = false;
        } else if (byte == '\\') {
            m_afterBackslash = true;
        } else if (byte == '"') {
            m_inString = false;
            if (m_leavingOut) {
                m_text.append(m_markerPrefix + QByteArray::number(m_longStrings.size()));
                m_longStrings.append({m_stringStartInLine, at - m_stringStartInLine});
            }
            m_text.append(byte);
            continue;
        }
        if (m_leavingOut)
            continue;
        m_text.append(byte);
        // Left out whole, so that no escape or character is cut in two.
        if (m_text.size() - m_stringStart > longestKeptString) {
            m_text.truncate(m_stringStart);
            m_leavingOut = true;
        }
    }
}

std::optional<QString> CliAnswerOutline::decoded(QByteArrayView written)
{
    QString text;
    // Never more UTF-16 units than bytes.
    text.reserve(written.size());
    if (!decodeInPieces(written, written.size(), [&](QStringView piece) { text.append(piece); }))
        return std::nullopt;
    return text;
}

bool CliAnswerOutline::decodeInPieces(QByteArrayView written,
                                      qsizetype pieceSize,
                                      const std::function<void(QStringView)> &take)
{
    const qsizetype capacity = std::max<qsizetype>(pieceSize, 2);
    // A character the decoder carried over from the bytes before may add a unit or two (a
    // surrogate pair, or a replacement for a cut character) beyond the bytes of this piece.
    QString buffer(capacity + 4, Qt::Uninitialized);
    QChar *const begin = buffer.data();
    QChar *out = begin;
    // Hands on what the buffer holds, but for a high surrogate at its end, which waits for the
    // rest of its pair.
    const auto handOn = [&](bool atEnd) {
        qsizetype count = out - begin;
        if (!atEnd && count > 0 && begin[count - 1].isHighSurrogate())
            --count;
        if (count > 0)
            take(QStringView(begin, count));
        const qsizetype kept = (out - begin) - count;
        if (kept > 0)
            begin[0] = begin[count];
        out = begin + kept;
    };
    const auto room = [&] {
        return capacity - (out - begin);
    };
    QStringDecoder utf8(QStringDecoder::Utf8);
    qsizetype at = 0;
    while (at < written.size()) {
        if (room() < 2)
            handOn(false);
        // Plain bytes up to the next escape, as many as the buffer takes: UTF-8 never writes
        // more UTF-16 units than it has bytes, and the decoder carries a character cut here.
        qsizetype next = at;
        const qsizetype last = std::min(written.size(), at + room());
        while (next < last && written.at(next) != '\\') {
            if (uchar(written.at(next)) < 0x20)
                return false;
            ++next;
        }
        out = utf8.appendToBuffer(out, written.sliced(at, next - at));
        if (utf8.hasError())
            return false;
        at = next;
        if (at == written.size() || written.at(at) != '\\')
            continue;
        // No character may be cut by an escape.
        if (endsInsideCharacter(written.first(at)))
            return false;
        if (at + 1 == written.size())
            return false;
        const char escaped = written.at(at + 1);
        at += 2;
        switch (escaped) {
        case '"':
        case '\\':
        case '/':
            *out++ = QLatin1Char(escaped);
            break;
        case 'b':
            *out++ = u'\b';
            break;
        case 'f':
            *out++ = u'\f';
            break;
        case 'n':
            *out++ = u'\n';
            break;
        case 'r':
            *out++ = u'\r';
            break;
        case 't':
            *out++ = u'\t';
            break;
        case 'u': {
            // Four hexadecimal digits, one UTF-16 unit: a pair of them writes a surrogate pair.
            if (at + 4 > written.size())
                return false;
            char16_t unit = 0;
            for (const char digit : written.sliced(at, 4)) {
                const int value = hexValue(digit);
                if (value < 0)
                    return false;
                unit = char16_t(unit * 16 + value);
            }
            *out++ = QChar(unit);
            at += 4;
            break;
        }
        default:
            return false;
        }
    }
    if (endsInsideCharacter(written))
        return false;
    handOn(true);
    return true;
}
