/*
 * Reads the lines of one build step and builds the failure reported when a step's summary is the
 * only sign that it broke. The scanner opens a step at a header with startingAt and feeds it the
 * lines that follow through add, which keeps the last ones in a ring. A summary line gives its
 * word through failedWord, and isNamedBy ties that word to the step. failure then builds the
 * headline, block and excerpt from the ring, read back oldest first by output, plus any lines
 * printed after the summary.
 */
#include "BuildFailureStep.h"

#include "Models/BuildFailureLines.h"
#include "Models/BuildOutputLines.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &commandFailedPattern()
{
    // The step word is the first run of non-spaces after "Command "; both endings are accepted,
    // and only spaces may follow.
    static const QRegularExpression pattern(QStringLiteral(
            R"(^Command (?<step>\S+) failed with (?:a nonzero exit code|exit code \d+)\s*$)"));
    return pattern;
}

const QRegularExpression &targetPattern()
{
    // Anchored at the line's end, so the target is the one in the header's trailing "(in target
    // '…' from project '…')".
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

// "Run\ Script" for a script phase, else the step's own word ("CodeSign").
QString stepName(const BuildFailureStep &step)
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
    // An empty name, as for a header with nothing after its word, falls back to the word.
    return name.isEmpty() ? step.word.toString() : name;
}

QString reasonOf(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    const QRegularExpressionMatch shell = shellReasonPattern().match(trimmed);
    return shell.hasMatch() ? shell.captured(u"reason") : trimmed.toString();
}

} // namespace

bool BuildFailureStep::isHeader(QStringView line)
{
    // A header begins with an ASCII capital letter; indented invocation lines and lower-case tool
    // output never count as headers.
    if (line.isEmpty() || line.front() < u'A' || line.front() > u'Z')
        return false;
    if (line.startsWith(u"PhaseScriptExecution "))
        return true;
    // Its target comes last: looked for from the end.
    return line.endsWith(u"')") && line.lastIndexOf(u" (in target '") > 0;
}

BuildFailureStep BuildFailureStep::startingAt(QStringView header)
{
    BuildFailureStep step;
    step.header = header;
    // The word is the text before the first space; a line without a space gives an empty word.
    step.word = header.first(qMax<qsizetype>(0, header.indexOf(u' ')));
    return step;
}

std::optional<QStringView> BuildFailureStep::failedWord(QStringView trimmed)
{
    // This cheap prefix test lets most lines skip the regular expression.
    if (!trimmed.startsWith(u"Command "))
        return std::nullopt;
    const QRegularExpressionMatch failed = commandFailedPattern().match(trimmed);
    if (!failed.hasMatch())
        return std::nullopt;
    return failed.capturedView(u"step");
}

void BuildFailureStep::add(QStringView line)
{
    // Indented lines right after the header are the invocation; the first other line, even an
    // empty one, ends it for good.
    if (inInvocation && line.startsWith(u"    "))
        return;
    inInvocation = false;
    if (line.trimmed().isEmpty())
        return;
    // The slot is lineCount modulo the ring's size, so once the ring is full each new line
    // overwrites the oldest one.
    lastLines[lineCount++ % lastLines.size()] = line;
}

bool BuildFailureStep::isNamedBy(QStringView named) const
{
    // An old shell step's summary names its shell.
    return word == named || (named.startsWith(u'/') && word == u"PhaseScriptExecution");
}

QList<QStringView> BuildFailureStep::output() const
{
    // With N slots and C lines added, indexes from C minus the kept count up to C−1 are read, so
    // the lines come out oldest first.
    const qsizetype kept = qMin<qsizetype>(lineCount, lastLines.size());
    QList<QStringView> lines;
    for (qsizetype index = lineCount - kept; index < lineCount; ++index)
        lines.append(lastLines[index % lastLines.size()]);
    return lines;
}

BuildFailure BuildFailureStep::failure(const BuildFailureStep *step,
                                       QStringView summary,
                                       QStringView word,
                                       const QList<QStringView> &laterOutput)
{
    BuildFailure failure;
    failure.kind = BuildFailure::Kind::buildStep;
    // Without a step, only the summary's word names it, and the excerpt is the summary line alone.
    if (!step) {
        failure.headline = BuildOutputLines::cutHeadline(
                QStringLiteral("Build step \"%1\" failed.").arg(word));
        failure.excerpt = summary.toString();
        return failure;
    }
    QString text = QStringLiteral("Build step \"") + stepName(*step) + QLatin1Char('"');
    if (const QRegularExpressionMatch target = targetPattern().match(step->header);
        target.hasMatch())
        text += QStringLiteral(" (target '") + target.captured(u"target") + QStringLiteral("')");
    text += QStringLiteral(" failed");
    // The lines printed before and after the summary are kept to the last blockLineCount; the
    // reason in the headline comes from the very last of them.
    QList<QStringView> output = step->output() + laterOutput;
    if (output.size() > BuildFailure::blockLineCount)
        output = output.sliced(output.size() - BuildFailure::blockLineCount);
    // For example: Build step "Run Script" (target 'App') failed: command not found.
    text += output.isEmpty() ? QStringLiteral(".")
                             : QStringLiteral(": ") + reasonOf(output.constLast());
    failure.headline = BuildOutputLines::cutHeadline(text);
    failure.block = BuildFailureLines::strings(output);
    // The empty line ends the invocation: whatever comes after it is the step's output. The
    // summary comes after the output, wherever the step printed it, so that the excerpt reads
    // the same failure back.
    failure.excerpt = BuildFailureLines::joined(QList<QStringView>{step->header, QStringView()}
                                                + output + QList<QStringView>{summary});
    return failure;
}
