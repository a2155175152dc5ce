#include "KeptOutput.h"

#include "Models/LineBreaks.h"

namespace {

const QString gapLine = QStringLiteral("\u2026\n");

bool isContinuationByte(char byte)
{
    return (static_cast<uchar>(byte) & 0xC0) == 0x80;
}

bool isLineBreakByte(char byte)
{
    return byte >= '\n' && byte <= '\r';
}

// The length of `bytes` without a character that the end cuts in two.
qsizetype withoutCutCharacterAtEnd(QByteArrayView bytes)
{
    qsizetype start = bytes.size();
    for (int back = 0; back < 4 && start > 0; ++back) {
        --start;
        const auto lead = static_cast<uchar>(bytes[start]);
        if (isContinuationByte(bytes[start]))
            continue;
        const int length = lead < 0x80 ? 1
                : (lead >> 5) == 0x6   ? 2
                : (lead >> 4) == 0xE   ? 3
                : (lead >> 3) == 0x1E  ? 4
                                       : 1;
        return start + length > bytes.size() ? start : bytes.size();
    }
    return bytes.size();
}

// Where the text after the first line end begins; the text's length when it has none.
qsizetype afterFirstLineEnd(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!LineBreaks::isLineBreak(text[i].unicode()))
            continue;
        return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? i + 2 : i + 1;
    }
    return text.size();
}

// Where the text after the last line end begins; 0 when it has none.
qsizetype afterLastLineEnd(QStringView text)
{
    for (qsizetype i = text.size(); i > 0; --i) {
        if (LineBreaks::isLineBreak(text[i - 1].unicode()))
            return i;
    }
    return 0;
}

} // namespace

KeptOutput::KeptOutput(qint64 headLimit, qint64 tailLimit)
    : m_headLimit(headLimit)
    , m_tailLimit(tailLimit)
{ }

void KeptOutput::append(QByteArrayView chunk)
{
    QByteArrayView rest(chunk);
    if (!m_dropped && m_head.size() < m_headLimit) {
        const qsizetype room = m_headLimit - m_head.size();
        m_head.append(rest.first(std::min(room, rest.size())));
        rest = rest.sliced(std::min(room, rest.size()));
    }
    if (rest.isEmpty())
        return;
    m_tail.append(rest);
    if (m_tail.size() > m_tailLimit)
        m_dropped = true;
    if (m_tail.size() > 2 * m_tailLimit) {
        const qsizetype cut = m_tail.size() - m_tailLimit;
        m_lastTrimmedByte = m_tail.at(cut - 1);
        m_tail.remove(0, cut);
    }
}

QByteArrayView KeptOutput::keptTail() const
{
    const QByteArrayView tail(m_tail);
    return tail.size() > m_tailLimit ? tail.last(m_tailLimit) : tail;
}

bool KeptOutput::tailStartsLine() const
{
    const qsizetype index = m_tail.size() - m_tailLimit - 1;
    const char before = index >= 0 ? m_tail.at(index) : m_lastTrimmedByte;
    // A carriage return whose line feed is kept ends its line only after that line feed.
    const QByteArrayView tail = keptTail();
    return isLineBreakByte(before) && !(before == '\r' && tail.startsWith('\n'));
}

QByteArray KeptOutput::bytes() const
{
    return m_head + keptTail().toByteArray();
}

QString KeptOutput::text() const
{
    if (!m_dropped)
        return QString::fromUtf8(m_head + m_tail);
    return joined(m_head, keptTail(), tailStartsLine());
}

QString KeptOutput::joined(QByteArrayView head, QByteArrayView tail, bool tailStartsLine)
{
    const QString headText = QString::fromUtf8(head.first(withoutCutCharacterAtEnd(head)));

    // The tail may begin inside a character: its continuation bytes are no line start.
    qsizetype skip = 0;
    while (skip < 3 && skip < tail.size() && isContinuationByte(tail[skip]))
        ++skip;
    tailStartsLine = tailStartsLine && skip == 0;
    const QString tailText = QString::fromUtf8(tail.sliced(skip));
    const qsizetype tailStart = tailStartsLine ? 0 : afterFirstLineEnd(tailText);
    return headText.first(afterLastLineEnd(headText)) + gapLine + tailText.sliced(tailStart);
}
