#pragma once

#include <QString>
#include <QStringView>

// The end of a long text kept within a number of bytes of UTF-8, for places that keep a bounded
// copy of a tool's output: the last lines are what tells how it ended.
namespace TextTail {

// Where the end of the text that fits into `byteCount` bytes of UTF-8 begins, at the start of a
// user-perceived character.
qsizetype fittingStart(QStringView text, qsizetype byteCount);
// Whether a line begins at `start`: the text's ends count, a position between a carriage return
// and its line feed does not.
bool isLineStart(QStringView text, qsizetype start);
// `start`, or the next line start after it when `start` is inside a line that begins earlier;
// `start` itself when no line begins after it.
qsizetype nextLineStart(QStringView text, qsizetype start);
// The whole text when it fits into `byteCount` bytes; else "…" and a line feed, then its end from
// the first line start that leaves the whole within `byteCount` (only "…" and its end when the
// last line alone does not fit).
QString lastLines(QStringView text, qsizetype byteCount);

} // namespace TextTail
