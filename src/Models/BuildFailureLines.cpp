/*
 * Holds the line handling the failure readers share. A Cursor yields the output's lines one at a
 * time. peek lets a reader stop at a line that is not its own and leave it for the scanner, and
 * next consumes it. The other helpers test single lines, read a linker's indented list and turn
 * the views they collect into text.
 */
#include "BuildFailureLines.h"

#include "Models/BuildFailure.h"
#include "Models/LineBreaks.h"
#include "Models/PathText.h"

namespace BuildFailureLines {

std::optional<Line> Cursor::next()
{
    std::optional<Line> line = peek();
    if (line)
        m_at = line->next;
    return line;
}

// Stops at the first code unit LineBreaks counts as a break. For example, "ab\r\ncd" gives "ab"
// with next 4, and a break at the very end starts no further line.
std::optional<Line> Cursor::peek() const
{
    const qsizetype size = m_text.size();
    if (m_at >= size)
        return std::nullopt;
    const char16_t *data = m_text.utf16();
    qsizetype end = m_at;
    while (end < size) {
        const char16_t c = data[end];
        // Most code units are ordinary text: one comparison pair rules them out.
        if (!(c > 0x0D && c < 0x85) && LineBreaks::isLineBreak(c))
            break;
        ++end;
    }
    qsizetype next = end;
    if (next < size) {
        // A carriage return and line feed together are one break; any other break takes one code
        // unit.
        if (data[next] == u'\r' && next + 1 < size && data[next + 1] == u'\n')
            ++next;
        ++next;
    }
    return Line{m_text.sliced(m_at, end - m_at), next};
}

bool isIndented(QStringView line)
{
    return !line.isEmpty() && (line.front() == u' ' || line.front() == u'\t');
}

bool endsSteps(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    // Matches banner lines such as "** BUILD FAILED **" and the headings of a build's closing
    // summary. The size test needs text longer than four characters between or around the stars.
    return (trimmed.size() > 4 && trimmed.startsWith(u"** ") && trimmed.endsWith(u" **"))
            || trimmed == u"The following build commands failed:" || trimmed == u"\u2026"
            || trimmed == u"Result bundle written to path:"
            || trimmed == u"Test session results, code coverage, and logs:";
}

QString lastComponent(QStringView path)
{
    return PathText::lastPathComponent(path).toString();
}

QStringView unquoted(QStringView text)
{
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'')
        && text.back() == text.front())
        return text.sliced(1, text.size() - 2);
    return text;
}

QList<QStringView> linkerList(Cursor &lines,
                              QStringView first,
                              QStringView summaryWord,
                              const std::function<void(QStringView)> &onListed)
{
    // The first line counts toward blockLineCount.
    QList<QStringView> block{first};
    while (const std::optional<Line> next = lines.peek()) {
        const bool isListed = isIndented(next->text);
        const QStringView trimmed = next->text.trimmed();
        const bool isSummary
                = !isListed && trimmed.startsWith(u"ld: ") && trimmed.contains(summaryWord);
        if (!isListed && !isSummary)
            break;
        lines.next();
        // Once the block is full, lines are still consumed, so the scan resumes after the whole
        // list.
        if (block.size() >= BuildFailure::blockLineCount)
            continue;
        block.append(next->text);
        // Lines of only spaces stay in the block, but onListed never sees them.
        if (isListed && !trimmed.isEmpty())
            onListed(next->text);
        if (isSummary)
            break;
    }
    return block;
}

QString joined(const QList<QStringView> &lines)
{
    QString text;
    // No line feed after the last line; an empty list gives an empty string.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += lines.at(i);
    }
    return text;
}

QStringList strings(const QList<QStringView> &lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const QStringView line : lines)
        texts.append(line.toString());
    return texts;
}

} // namespace BuildFailureLines
