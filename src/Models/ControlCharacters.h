#pragma once

#include <QString>
#include <QStringView>

// Characters that change how the text around them is laid out rather than showing themselves:
// the C0 and C1 controls and DEL (line breaks, escape sequences, the bell), the line and paragraph
// separators, and the embeddings, overrides and isolates that reorder a line. A name holding one
// could start a new line in the log or hide what follows it, so names never take them in, and
// wherever a name is shown they are spelled out.
namespace ControlCharacters {

constexpr bool isControl(char16_t c) noexcept
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029
            || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool contains(QStringView text);

// The text with each of these characters written out ("\n", "\t", "\u{1B}", "\u{202E}"), so it
// shows on one line and in the order it was written. Text without one comes back unchanged.
QString escaped(QStringView text);

// The same for text shown as lines (a log, a tool's output): line feeds, tabs and a carriage
// return just before a line feed stay as they are; every other control is spelled out.
QString escapedKeepingLines(QStringView text);

} // namespace ControlCharacters
