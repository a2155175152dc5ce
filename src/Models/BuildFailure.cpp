/*
 * Finds the failures a build's text output reports, in the order they appear. A Scanner walks a
 * LineCursor over the output and tests each line against the kinds of failure in a fixed order: a
 * step header, "Stack dump:", the two linker lists, "Command … failed" and then any line
 * BuildOutputLines takes for a headline. The reader that matches takes the lines it needs from the
 * same cursor, so the scan resumes after them. Lines that match nothing are kept in the current
 * Step, so a later "Command … failed" can name that step and quote its last output.
 */
#include "BuildFailure.h"

#include "Models/BuildOutputLines.h"
#include "Models/LineBreaks.h"
#include "Models/PathText.h"

#include <QList>
#include <QRegularExpression>

#include <array>
#include <string>

namespace {

using Kind = BuildFailure::Kind;

// One line as a view into the scanned output; its text never includes the line break.
struct Line
{
    QStringView text;
    // Where the line after it begins.
    qsizetype next = 0;
};

// The lines of an output by the rules of LineBreaks (a carriage return and a line feed end one
// line); the text after the last line end is a line too, when there is any.
class LineCursor
{
public:
    explicit LineCursor(QStringView text)
        : m_text(text)
    { }

    // Moves past the line and its break. At the end it returns nullopt and the position stays put.
    std::optional<Line> next()
    {
        std::optional<Line> line = peek();
        if (line)
            m_at = line->next;
        return line;
    }

    // Reads without moving, so a reader can look at a line and leave it for the scanner when it
    // does not belong. For example, "ab\r\ncd" gives "ab" with next 4, then "cd" with next 6.
    // "ab\n" gives only "ab", because a break at the very end starts no line.
    std::optional<Line> peek() const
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
            // A carriage return followed by a line feed is one break; any other break takes one
            // code unit.
            if (data[next] == u'\r' && next + 1 < size && data[next + 1] == u'\n')
                ++next;
            ++next;
        }
        return Line{m_text.sliced(m_at, end - m_at), next};
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

// Only a leading space or tab counts, so this must see the line before trimming.
bool isIndented(QStringView line)
{
    return !line.isEmpty() && (line.front() == u' ' || line.front() == u'\t');
}

QStringView withoutLinkerPrefix(QStringView trimmed)
{
    // Strips only the exact "ld: " prefix, so "ld: duplicate symbol …" and "duplicate symbol …"
    // are read alike.
    return trimmed.startsWith(u"ld: ") ? trimmed.sliced(4) : trimmed;
}

QString lastComponent(QStringView path)
{
    return PathText::lastPathComponent(path).toString();
}

// Quotes come off only when the same kind is at both ends: "'_x'" gives "_x", while "'_x\"" and a
// lone "'" stay as they are.
QStringView unquoted(QStringView text)
{
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'')
        && text.back() == text.front())
        return text.sliced(1, text.size() - 2);
    return text;
}

// No line feed after the last line; an empty list gives an empty string.
QString joined(const QList<QStringView> &lines)
{
    QString text;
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

// The step is the first word after "Command", such as "PhaseScriptExecution" or a script's path.
const QRegularExpression &commandFailedPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
            R"(^Command (?<step>\S+) failed with (?:a nonzero exit code|exit code \d+)\s*$)"));
    return pattern;
}

// Anchored at the end, so it reads the target from the clause that closes the header.
const QRegularExpression &targetPattern()
{
    static const QRegularExpression pattern(
            QStringLiteral(R"(\(in target '(?<target>[^']*)' from project '[^']*'\)\s*$)"));
    return pattern;
}

// What a shell says when a script's command fails: "/path/Script-1.sh: line 3: reason".
const QRegularExpression &shellReasonPattern()
{
    static const QRegularExpression pattern(
            QStringLiteral(R"(^\S.*?: line \d+: (?<reason>\S.*)$)"));
    return pattern;
}

// Applied to trimmed text: "0.  Program arguments: …" gives the frame "Program arguments: …".
const QRegularExpression &framePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\d+\.\s+(?<frame>\S.*)$)"));
    return pattern;
}

const QRegularExpression &locationPattern()
{
    static const QRegularExpression pattern(
            QStringLiteral(R"((?<path>/[^\s:"'()\[\]]+):(?<line>\d+)(?::(?<column>\d+))?)"));
    return pattern;
}

const QRegularExpression &sourceFilePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"re(source_file "(?<path>[^"]+)")re"));
    return pattern;
}

// "  _foo, referenced from:" gives "_foo". The line must be indented, and the phrase must end it.
const QRegularExpression &symbolPattern()
{
    static const QRegularExpression pattern(
            QStringLiteral(R"(^\s+(?<symbol>\S.*?), referenced from:\s*$)"));
    return pattern;
}

// A frame longer than this is a command line or a quoted expression, not worth a line of its
// own; it is left out of the block, and so is no place of the crash.
constexpr qsizetype longestFrame = 400;

// The step whose lines come now: its header ("PhaseScriptExecution Run\ Script … (in target
// 'App' from project 'App')"), the indented invocation under it, then its own output.
struct Step
{
    QStringView header;
    // The header's first word. A header without a space gives an empty word, because indexOf's -1
    // is raised to 0.
    QStringView word;
    // True until the first line that is not indented by four spaces.
    bool inInvocation = true;
    // The last lines of its output, empty lines left out: a ring, as a step can print thousands.
    std::array<QStringView, BuildFailure::blockLineCount> lastLines;
    // Counts every line ever added, not only those kept; the ring index is this count modulo the
    // ring's size.
    qsizetype lineCount = 0;

    // With 12 slots, the 13th line (lineCount 12) goes into slot 0 and overwrites the oldest.
    void add(QStringView line) { lastLines[lineCount++ % lastLines.size()] = line; }
    QList<QStringView> output() const
    {
        // Oldest first. For example, with lineCount 15 the loop reads indices 3 to 14, which are
        // slots 3 to 11 and then 0 to 2.
        const qsizetype kept = qMin<qsizetype>(lineCount, lastLines.size());
        QList<QStringView> lines;
        for (qsizetype index = lineCount - kept; index < lineCount; ++index)
            lines.append(lastLines[index % lastLines.size()]);
        return lines;
    }
};

bool isStepHeader(QStringView line)
{
    // A header starts with a capital ASCII letter, which rules out most output lines cheaply.
    if (line.isEmpty() || line.front() < u'A' || line.front() > u'Z')
        return false;
    // A script phase counts even when its header names no target.
    if (line.startsWith(u"PhaseScriptExecution "))
        return true;
    // Its target comes last: looked for from the end.
    return line.endsWith(u"')") && line.lastIndexOf(u" (in target '") > 0;
}

// "Run\ Script" for a script phase, else the step's own word ("CodeSign").
QString stepName(const Step &step)
{
    if (step.word != u"PhaseScriptExecution")
        return step.word.toString();
    QString name;
    const QStringView rest = step.header.sliced(step.word.size()).trimmed();
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == u'\\' && i + 1 < rest.size()) {
            name += rest[++i];
            continue;
        }
        if (rest[i] == u' ')
            break;
        name += rest[i];
    }
    // Falls back to the word when nothing follows it.
    return name.isEmpty() ? step.word.toString() : name;
}

QString reasonOf(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    const QRegularExpressionMatch shell = shellReasonPattern().match(trimmed);
    return shell.hasMatch() ? shell.captured(u"reason") : trimmed.toString();
}

class Scanner
{
public:
    explicit Scanner(QStringView output)
        : m_lines(output)
    { }

    // Each call resumes where the previous one stopped, and m_step carries over, so repeated calls
    // give the failures in output order.
    std::optional<BuildFailure> next()
    {
        while (const std::optional<Line> line = m_lines.next()) {
            if (std::optional<BuildFailure> found = failureAt(line->text))
                return found;
        }
        return std::nullopt;
    }

private:
    // Order matters: a step header that is itself a headline is reported, and any other header
    // replaces the current step before the other tests can see it.
    std::optional<BuildFailure> failureAt(QStringView line)
    {
        // A signing check names its target as a step does, and is a failure all the same.
        if (isStepHeader(line)) {
            if (std::optional<QString> headline = BuildOutputLines::uncutHeadline(line))
                return toldOnItsLine(line, *headline);
            m_step = Step{line, line.first(qMax<qsizetype>(0, line.indexOf(u' '))), true, {}, 0};
            return std::nullopt;
        }
        const QStringView trimmed = line.trimmed();
        if (trimmed == u"Stack dump:")
            return crash();
        const QStringView linker = withoutLinkerPrefix(trimmed);
        if (linker.startsWith(u"Undefined symbols") && linker.endsWith(u':'))
            return missingSymbols(line, linker);
        if (linker.startsWith(u"duplicate symbol ") && linker.endsWith(u" in:"))
            return duplicateSymbol(line, linker);
        // The prefix test spares running the pattern on most lines.
        if (trimmed.startsWith(u"Command ")) {
            if (const QRegularExpressionMatch failed = commandFailedPattern().match(trimmed);
                failed.hasMatch())
                return stepFailure(line, failed.capturedView(u"step"));
        }
        if (std::optional<QString> headline = BuildOutputLines::uncutHeadline(line))
            return toldOnItsLine(line, *headline);
        // Only lines that come after a step header are kept as a step's output.
        if (m_step)
            addStepLine(line);
        return std::nullopt;
    }

    // The four-space lines right after a header are the invocation and are skipped. The first
    // other line ends the invocation, even a blank one, and blank lines are never kept.
    void addStepLine(QStringView line)
    {
        if (m_step->inInvocation && line.startsWith(u"    "))
            return;
        m_step->inInvocation = false;
        if (line.trimmed().isEmpty())
            return;
        m_step->add(line);
    }

    // The indented lines below, blank ones skipped, until a line that is not indented; the first
    // may be flush when it gives a reason.
    QList<QStringView> indentedLines(bool reasonMayBeFlush)
    {
        // Blank lines and lines past blockLineCount are consumed but not kept. The first flush,
        // non-blank line is only peeked, so the scanner still sees it.
        QList<QStringView> lines;
        while (const std::optional<Line> line = m_lines.peek()) {
            const QStringView trimmed = line->text.trimmed();
            const bool taken = isIndented(line->text)
                    || (reasonMayBeFlush && lines.isEmpty() && trimmed.startsWith(u"Reason:"));
            if (!taken && !trimmed.isEmpty())
                break;
            m_lines.next();
            if (taken && !trimmed.isEmpty() && lines.size() < BuildFailure::blockLineCount)
                lines.append(line->text);
        }
        return lines;
    }

    // A diagnostic with a file path is never a signing failure and reads no lines below it.
    std::optional<BuildFailure> toldOnItsLine(QStringView line, const QString &headline)
    {
        BuildFailure failure;
        const std::optional<BuildDiagnostic> diagnostic = BuildOutputLines::diagnostic(line);
        const bool located = diagnostic && diagnostic->filePath;
        failure.kind = !located && BuildOutputLines::isAboutSigning(headline) ? Kind::signing
                                                                              : Kind::error;
        QString text = headline;
        QList<QStringView> cause;
        // A message that ends in a colon goes on below; so does one that gives its reason there.
        const std::optional<Line> below = m_lines.peek();
        if (!located
            && (headline.endsWith(u':')
                || (below && below->text.trimmed().startsWith(u"Reason:")))) {
            // After a trailing colon only indented lines are taken; otherwise the line below began
            // with "Reason:", so that line may be flush.
            cause = indentedLines(!headline.endsWith(u':'));
            if (!cause.isEmpty())
                text += QLatin1Char(' ') + cause.constFirst().trimmed().toString();
        }
        failure.headline = BuildOutputLines::cutHeadline(text);
        failure.block = strings(cause);
        failure.excerpt = joined(QList<QStringView>{line} + cause);
        return failure;
    }

    // The "Stack dump:" line was already consumed by next(); frames are read while each trimmed
    // line looks like a numbered frame.
    std::optional<BuildFailure> crash()
    {
        QList<QStringView> frames;
        while (const std::optional<Line> line = m_lines.peek()) {
            const QRegularExpressionMatch frame = framePattern().match(line->text.trimmed());
            if (!frame.hasMatch())
                break;
            m_lines.next();
            // Dropped frames are still consumed, so the scan resumes after the whole dump.
            if (frame.capturedView(u"frame").startsWith(u"Program arguments:")
                || line->text.size() > longestFrame
                || frames.size() >= BuildFailure::blockLineCount)
                continue;
            frames.append(line->text);
        }
        std::optional<QString> place;
        std::optional<QString> file;
        // The first frame with a path and line wins and ends the search. A source_file path is
        // remembered only if it appears before that frame.
        for (const QStringView frame : frames) {
            const QRegularExpressionMatch located = locationPattern().match(frame);
            if (located.hasMatch()) {
                place = lastComponent(located.capturedView(u"path")) + QLatin1Char(':')
                        + located.captured(u"line");
                if (located.hasCaptured(u"column"))
                    place = *place + QLatin1Char(':') + located.captured(u"column");
                break;
            }
            const QRegularExpressionMatch source = sourceFilePattern().match(frame);
            if (!file && source.hasMatch())
                file = lastComponent(source.capturedView(u"path"));
        }
        if (!place)
            place = file;

        BuildFailure failure;
        failure.kind = Kind::compilerCrash;
        failure.headline = BuildOutputLines::cutHeadline(
                place ? QStringLiteral("The compiler crashed while working on ") + *place
                      : QStringLiteral("The compiler crashed."));
        failure.block = strings(frames);
        // The excerpt opens with the bare "Stack dump:" whatever indentation the output gave it.
        failure.excerpt = joined(QList<QStringView>{u"Stack dump:"} + frames);
        return failure;
    }

    // The lines of a linker's list: indented ones, then the linker's summary when it follows.
    // Every line read is taken while the block has room; `onListed` sees those taken.
    template<typename OnListed>
    QList<QStringView> linkerList(QStringView first, QStringView summaryWord, OnListed &&onListed)
    {
        // The first line counts toward blockLineCount.
        QList<QStringView> block{first};
        while (const std::optional<Line> next = m_lines.peek()) {
            const bool isListed = isIndented(next->text);
            const QStringView trimmed = next->text.trimmed();
            const bool isSummary
                    = !isListed && trimmed.startsWith(u"ld: ") && trimmed.contains(summaryWord);
            if (!isListed && !isSummary)
                break;
            m_lines.next();
            // Once the block is full, lines are still consumed, but they are neither kept nor
            // passed to onListed.
            if (block.size() >= BuildFailure::blockLineCount)
                continue;
            block.append(next->text);
            // Lines of only spaces count as indented and stay in the block, but onListed never
            // sees them. A wholly empty line ends the list.
            if (isListed && !trimmed.isEmpty())
                onListed(next->text);
            if (isSummary)
                break;
        }
        return block;
    }

    std::optional<BuildFailure> missingSymbols(QStringView line, QStringView linker)
    {
        QStringView symbol;
        QStringView reference;
        bool inFirstSymbol = false;
        const QList<QStringView> block
                = linkerList(line, u"symbol(s) not found", [&](QStringView listed) {
                      const QRegularExpressionMatch found = symbolPattern().match(listed);
                      if (found.hasMatch()) {
                          // inFirstSymbol stays true only while the lines under the first symbol
                          // are read, so the reference comes from that symbol alone.
                          inFirstSymbol = symbol.isEmpty();
                          if (inFirstSymbol)
                              symbol = unquoted(found.capturedView(u"symbol"));
                      } else if (inFirstSymbol && reference.isEmpty()) {
                          reference = listed.trimmed();
                      }
                  });

        QString text;
        // With no symbol line, the headline is the linker's own line without its colon.
        if (symbol.isEmpty()) {
            text = linker.chopped(1).toString();
        } else {
            text = QStringLiteral("Undefined symbol ") + symbol.toString();
            if (!reference.isEmpty())
                text += (reference.startsWith(u"in ") ? QStringLiteral(", referenced ")
                                                      : QStringLiteral(", referenced from "))
                        + reference.toString();
        }
        // Fields in declaration order: kind, headline, block, excerpt.
        return BuildFailure{Kind::missingSymbol,
                            BuildOutputLines::cutHeadline(text),
                            strings(block),
                            joined(block)};
    }

    std::optional<BuildFailure> duplicateSymbol(QStringView line, QStringView linker)
    {
        // The prefix is 17 characters and the suffix 4, so "duplicate symbol '_x' in:" leaves
        // "'_x'", then "_x".
        static constexpr qsizetype prefixSize = std::char_traits<char>::length("duplicate symbol ");
        static constexpr qsizetype suffixSize = std::char_traits<char>::length(" in:");
        const QStringView symbol = unquoted(
                linker.sliced(prefixSize, linker.size() - prefixSize - suffixSize).trimmed());
        QStringList objects;
        const QList<QStringView> block = linkerList(line, u"duplicate", [&](QStringView listed) {
            objects.append(lastComponent(listed.trimmed()));
        });

        QString text = QStringLiteral("Duplicate symbol ") + symbol.toString();
        if (objects.size() == 1)
            text += QStringLiteral(" in ") + objects.constFirst();
        else if (objects.size() == 2)
            text += QStringLiteral(" in ") + objects.at(0) + QStringLiteral(" and ")
                    + objects.at(1);
        else if (objects.size() > 2)
            text += QStringLiteral(" in %1, %2 and %3 more")
                            .arg(objects.at(0), objects.at(1))
                            .arg(objects.size() - 2);
        return BuildFailure{Kind::duplicateSymbol,
                            BuildOutputLines::cutHeadline(text),
                            strings(block),
                            joined(block)};
    }

    std::optional<BuildFailure> stepFailure(QStringView line, QStringView word)
    {
        BuildFailure failure;
        failure.kind = Kind::buildStep;
        // A path as the word matches a script phase, whose failing command is its script.
        const bool isItsStep = m_step
                && (m_step->word == word
                    || (word.startsWith(u'/') && m_step->word == u"PhaseScriptExecution"));
        // With no matching step, the headline has only the word, the excerpt only this line, and
        // the current step is kept.
        if (!isItsStep) {
            failure.headline = BuildOutputLines::cutHeadline(
                    QStringLiteral("Build step \"%1\" failed.").arg(word));
            failure.excerpt = line.toString();
            return failure;
        }
        QString text = QStringLiteral("Build step \"") + stepName(*m_step) + QLatin1Char('"');
        if (const QRegularExpressionMatch target = targetPattern().match(m_step->header);
            target.hasMatch())
            text += QStringLiteral(" (target '") + target.captured(u"target")
                    + QStringLiteral("')");
        text += QStringLiteral(" failed");
        const QList<QStringView> output = m_step->output();
        // The reason comes from the step's last non-blank output line.
        text += output.isEmpty() ? QStringLiteral(".")
                                 : QStringLiteral(": ") + reasonOf(output.constLast());
        failure.headline = BuildOutputLines::cutHeadline(text);
        failure.block = strings(output);
        // The empty line ends the invocation: whatever comes after it is the step's output.
        failure.excerpt = joined(QList<QStringView>{m_step->header, QStringView()} + output
                                 + QList<QStringView>{line});
        // Reset so that a later "Command … failed" does not reuse this step's output.
        m_step.reset();
        return failure;
    }

    LineCursor m_lines;
    // Replaced at each step header and cleared after its failure is reported.
    std::optional<Step> m_step;
};

} // namespace

std::optional<BuildFailure> BuildFailure::first(QStringView output)
{
    return Scanner(output).next();
}

// Compares the exact, already cut headline, and returns the earliest failure that has it.
std::optional<BuildFailure> BuildFailure::withHeadline(QStringView output, QStringView headline)
{
    Scanner scanner(output);
    while (std::optional<BuildFailure> found = scanner.next()) {
        if (found->headline == headline)
            return found;
    }
    return std::nullopt;
}
