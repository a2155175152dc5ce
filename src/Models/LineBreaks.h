#pragma once

#include <QStringList>
#include <QStringView>

// Where tool output and messages break into lines. A line ends at a line feed, vertical tab,
// form feed, carriage return, U+0085, U+2028 or U+2029; a carriage return directly followed by a
// line feed is one end, not two, because the user sees it as one character. No other character
// can join a line break into a larger character, so looking at code units is enough.
namespace LineBreaks {

constexpr bool isLineBreak(char16_t c) noexcept
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Calls onLine with the text before each line end, in order, empty lines included, and returns
// the text after the last end: an unfinished line that waits for more output. A carriage return
// at the very end of `text` ends its line; a line feed at the start of the next piece then ends
// another one.
template<typename OnLine>
QStringView forEachLine(QStringView text, OnLine &&onLine)
{
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    const char16_t *lineStart = begin;
    for (const char16_t *p = begin; p != end; ++p) {
        const char16_t c = *p;
        // Most code units are ordinary text: one comparison pair rules them out.
        if (c > 0x0D && c < 0x85)
            continue;
        if (!isLineBreak(c))
            continue;
        onLine(QStringView(lineStart, p));
        if (c == u'\r' && p + 1 != end && p[1] == u'\n')
            ++p;
        lineStart = p + 1;
    }
    return QStringView(lineStart, end);
}

// Every line of a whole text, the unfinished last one included, with the empty lines dropped.
// The lines are not trimmed.
QStringList nonEmptyLines(QStringView text);

} // namespace LineBreaks
