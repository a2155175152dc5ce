#include "Graphemes.h"

#include <QTextBoundaryFinder>

namespace {

// Below U+0300 every code unit is a character of its own, except that a carriage return takes
// the line feed after it. Long logs are almost always in that range, so the boundary finder
// (which allocates a byte per code unit) only sees the text from the first other code unit on.
constexpr char16_t firstCombiningCodeUnit = 0x300;

qsizetype firstComplexIndex(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() >= firstCombiningCodeUnit)
            return i;
    }
    return text.size();
}

bool isCarriageReturnLineFeed(QStringView text, qsizetype i)
{
    return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
}

// The last boundary before the first complex code unit: its predecessor may be extended by it
// (an accent, a joiner), so the boundary finder has to start one character earlier.
qsizetype simplePrefixEnd(QStringView text)
{
    const qsizetype complex = firstComplexIndex(text);
    if (complex == text.size() || complex == 0)
        return complex;
    qsizetype start = complex - 1;
    if (start > 0 && isCarriageReturnLineFeed(text, start - 1))
        --start;
    return start;
}

} // namespace

namespace Graphemes {

qsizetype count(QStringView text)
{
    qsizetype result = 0;
    qsizetype index = 0;
    const qsizetype simpleEnd = simplePrefixEnd(text);
    while (index < simpleEnd) {
        index += isCarriageReturnLineFeed(text, index) ? 2 : 1;
        ++result;
    }
    if (index >= text.size())
        return result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.sliced(index));
    while (finder.toNextBoundary() != -1)
        ++result;
    return result;
}

qsizetype prefixLength(QStringView text, qsizetype characters)
{
    if (characters <= 0)
        return 0;
    qsizetype taken = 0;
    qsizetype index = 0;
    const qsizetype simpleEnd = simplePrefixEnd(text);
    while (index < simpleEnd && taken < characters) {
        index += isCarriageReturnLineFeed(text, index) ? 2 : 1;
        ++taken;
    }
    if (taken == characters || index >= text.size())
        return index;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.sliced(index));
    qsizetype boundary = 0;
    while (taken < characters) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        boundary = next;
        ++taken;
    }
    return index + boundary;
}

QString truncated(const QString &text, qsizetype characters)
{
    return text.first(prefixLength(text, characters));
}

} // namespace Graphemes
