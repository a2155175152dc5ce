/*
 * Keeps the end of a text within a budget of UTF-8 bytes. fittingStart walks back from the end,
 * adding up the UTF-8 length of each code point, then moves forward to a grapheme boundary.
 * lastLines uses it first to see whether the whole text fits, then with the budget less the "…\n"
 * joint, moving on to the next line start through nextLineStart and isLineStart. When no line
 * start is left, it keeps "…" and a plain byte tail.
 */
#include "TextTail.h"

#include "Models/LineBreaks.h"

#include <QTextBoundaryFinder>

namespace {

const QString tailEllipsis = QStringLiteral("\u2026");

qsizetype utf8Length(char32_t codePoint)
{
    // For example, U+00E9 takes 2 bytes, U+20AC takes 3, and a code point above U+FFFF (a
    // surrogate pair in UTF-16) takes 4.
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

} // namespace

namespace TextTail {

qsizetype fittingStart(QStringView text, qsizetype byteCount)
{
    // The boundary finder of an empty text knows no boundary at all, not even its start.
    if (text.isEmpty())
        return 0;
    qsizetype budget = byteCount;
    qsizetype start = text.size();
    while (start > 0) {
        qsizetype previous = start - 1;
        char32_t codePoint = text.at(previous).unicode();
        // A low surrogate after a high one is counted as one 4-byte code point, and start steps
        // back over both units. A lone surrogate is counted alone, at 3 bytes.
        if (QChar::isLowSurrogate(codePoint) && previous > 0
            && text.at(previous - 1).isHighSurrogate()) {
            --previous;
            codePoint = QChar::surrogateToUcs4(text.at(previous), text.at(previous + 1));
        }
        const qsizetype length = utf8Length(codePoint);
        // A negative budget also stops here at once, leaving start at text.size(), which is an
        // empty tail.
        if (length > budget)
            break;
        budget -= length;
        start = previous;
    }
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.toString());
    // Moving forward only shortens the tail, so it still fits. text.size() counts as a boundary
    // here.
    characters.setPosition(start);
    if (!characters.isAtBoundary())
        start = characters.toNextBoundary();
    return start;
}

bool isLineStart(QStringView text, qsizetype start)
{
    if (start == 0 || start == text.size())
        return true;
    const QChar before = text.at(start - 1);
    // A CR LF pair ends one line, not two.
    return LineBreaks::isLineBreak(before.unicode())
            && !(before == u'\r' && text.at(start) == u'\n');
}

qsizetype nextLineStart(QStringView text, qsizetype start)
{
    if (isLineStart(text, start))
        return start;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (!LineBreaks::isLineBreak(text.at(i).unicode()))
            continue;
        // After a CR LF pair, the line starts past both characters.
        return text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n' ? i + 2
                                                                                     : i + 1;
    }
    // No line break follows, so start comes back unchanged; callers check it again with
    // isLineStart.
    return start;
}

QString lastLines(QStringView text, qsizetype byteCount)
{
    const qsizetype whole = fittingStart(text, byteCount);
    // A start of 0 means the whole text fits.
    if (whole == 0)
        return text.toString();
    const QString joint = tailEllipsis + QLatin1Char('\n');
    // The joint is 4 bytes ("…" is 3 bytes in UTF-8, plus the line feed), so a budget of 100
    // leaves at most 96 bytes of tail.
    const qsizetype start = fittingStart(text, byteCount - joint.toUtf8().size());
    const qsizetype lineStart = nextLineStart(text, start);
    // The isLineStart check catches nextLineStart's unchanged return when no line begins after
    // start. The size check refuses an empty last line.
    if (lineStart < text.size() && isLineStart(text, lineStart))
        return joint + text.sliced(lineStart).toString();
    // The budget here is 3 bytes smaller, for the ellipsis alone.
    return tailEllipsis
            + text.sliced(fittingStart(text, byteCount - tailEllipsis.toUtf8().size())).toString();
}

} // namespace TextTail
