#include "CliAnswerOutline.h"

#include <QStringDecoder>
#include <QUuid>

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
    // Never more UTF-16 units than bytes.
    QString text(written.size(), Qt::Uninitialized);
    QChar *out = text.data();
    QStringDecoder utf8(QStringDecoder::Utf8);
    qsizetype at = 0;
    while (at < written.size()) {
        qsizetype next = at;
        while (next < written.size() && written.at(next) != '\\') {
            if (uchar(written.at(next)) < 0x20)
                return std::nullopt;
            ++next;
        }
        out = utf8.appendToBuffer(out, written.sliced(at, next - at));
        if (utf8.hasError())
            return std::nullopt;
        if (next == written.size())
            break;
        if (next + 1 == written.size())
            return std::nullopt;
        at = next + 2;
        switch (written.at(next + 1)) {
        case '"':
        case '\\':
        case '/':
            *out++ = QLatin1Char(written.at(next + 1));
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
            bool ok = at + 4 <= written.size();
            const uint unit = ok ? written.sliced(at, 4).toByteArray().toUInt(&ok, 16) : 0;
            if (!ok)
                return std::nullopt;
            *out++ = QChar(char16_t(unit));
            at += 4;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    text.truncate(out - text.constData());
    return text;
}
