/*
 * Marks output lines that read as stage headers while the output arrives in pieces cut at
 * arbitrary points. pass walks each piece line by line and holds back an unfinished line that
 * could still become a header. The held text is joined to the next piece, or flushed by release
 * when the application writes a line of its own. marked and unmarked work on whole text: the first
 * marks every header line, and the second strips the mark from one line.
 */
#include "StageHeaderMarks.h"

#include "Services/RunLogLines.h"

namespace {

const QLatin1StringView headerStart("=== Quillstem stage: ");

// A line as the log readers cut it: a carriage return before its line feed belongs to the end.
bool readsAsHeader(QStringView line)
{
    // A carriage return left before the cut line feed is dropped, so a header ending in "\r" still
    // reads as a header.
    if (line.endsWith(u'\r'))
        line.chop(1);
    return RunLogLines::stageHeaderName(line).has_value();
}

// The unfinished line may still turn out to be a header.
bool mayBecomeHeader(QStringView line)
{
    // This is true both when the line already starts with the prefix and when the line is a prefix
    // of it, such as "===" alone.
    return line.startsWith(headerStart) || headerStart.startsWith(line);
}

// Every header begins with "=": a piece none of whose lines does passes untouched.
bool beginsALineWithAnEqualsSign(QStringView piece, bool startsALine)
{
    if (piece.isEmpty())
        return false;
    if (startsALine && piece.front() == u'=')
        return true;
    for (qsizetype lineFeed = piece.indexOf(u'\n'); lineFeed >= 0;
         lineFeed = piece.indexOf(u'\n', lineFeed + 1)) {
        // Only the character after each line feed is checked; a line feed at the very end says
        // nothing yet, since logEndsLine covers the start of the next piece.
        if (lineFeed + 1 < piece.size() && piece.at(lineFeed + 1) == u'=')
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> StageHeaderMarks::pass(QStringView piece, bool logEndsLine)
{
    // With nothing held and no line that could start with "=", nullopt means the piece goes in
    // unchanged and nothing is copied.
    if (!isHolding() && !beginsALineWithAnEqualsSign(piece, logEndsLine))
        return std::nullopt;
    const QString joined = isHolding() ? m_held + piece.toString() : QString();
    const QStringView text = isHolding() ? QStringView(joined) : piece;
    // Held text always began a line, so the joined text starts at one.
    bool atLineStart = isHolding() || logEndsLine;
    QString out;
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype lineFeed = text.indexOf(u'\n', position);
        const qsizetype end = lineFeed < 0 ? text.size() : lineFeed + 1;
        const QStringView line = text.sliced(position, end - position);
        // Only the last, unterminated line can be held, and only up to longestHeldLine characters;
        // a longer line falls through and is judged on its prefix now.
        if (atLineStart && lineFeed < 0 && mayBecomeHeader(line)
            && line.size() <= longestHeldLine) {
            m_held = line.toString();
            return out;
        }
        if (atLineStart
            && (lineFeed < 0 ? line.startsWith(headerStart) : readsAsHeader(line.chopped(1))))
            out += mark();
        out += line;
        atLineStart = lineFeed >= 0;
        position = end;
    }
    m_held.clear();
    return out;
}

QString StageHeaderMarks::release()
{
    QString held = std::move(m_held);
    m_held.clear();
    return readsAsHeader(held) ? mark() + held : held;
}

QString StageHeaderMarks::marked(QStringView text)
{
    QString out;
    qsizetype position = 0;
    while (true) {
        const qsizetype lineFeed = text.indexOf(u'\n', position);
        const qsizetype end = lineFeed < 0 ? text.size() : lineFeed;
        if (readsAsHeader(text.sliced(position, end - position)))
            out += mark();
        if (lineFeed < 0) {
            out += text.sliced(position);
            return out;
        }
        out += text.sliced(position, lineFeed + 1 - position);
        position = lineFeed + 1;
    }
}

QStringView StageHeaderMarks::unmarked(QStringView line)
{
    const QString before = mark();
    // A mark is stripped only when a real header follows it, so output that merely begins with the
    // mark text is left as written.
    if (line.startsWith(before) && readsAsHeader(line.sliced(before.size())))
        return line.sliced(before.size());
    return line;
}
