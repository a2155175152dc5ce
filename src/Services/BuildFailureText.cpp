#include "BuildFailureText.h"

#include "BuildServiceError.h"
#include "Models/BuildFailureScanner.h"
#include "Models/TextTail.h"

namespace {

const QString ellipsisLine = QStringLiteral("\u2026\n");

qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// The output's end, within the tail's bytes. When the failure's own lines are not in it, they
// are put before it, so that whoever reads the record finds them there.
QString keptEnd(const QString &output, const BuildFailure &failure)
{
    const qsizetype budget = HeadlinedFailure::outputTailByteCount;
    QString end = TextTail::lastLines(output, budget);
    if (failure.block.isEmpty())
        return end;
    if (const std::optional<BuildFailure> there
        = BuildFailureScanner::withHeadline(end, failure.headline);
        there && there->block == failure.block)
        return end;
    const QString excerpt = failure.excerpt + QLatin1Char('\n') + ellipsisLine;
    if (utf8Size(excerpt) > budget / 2)
        return end;
    end = TextTail::lastLines(output, budget - utf8Size(excerpt));
    return excerpt + (end.startsWith(ellipsisLine) ? end.sliced(ellipsisLine.size()) : end);
}

} // namespace

std::optional<BuildFailureText> BuildFailureText::make(const BuildServiceError &error,
                                                       QStringView buildLog)
{
    if (!error.streamedOutput || !error.commandError
        || error.commandError->kind != CommandRunnerError::Kind::nonZeroExit
        || !error.commandError->result)
        return std::nullopt;
    const CommandResult &result = *error.commandError->result;
    const QString exitSentence = result.exitSentence();
    // The result keeps only the beginning and the end of a long output; the log has all of it,
    // unless its own cap cut it short.
    const QString output = result.combinedOutput().trimmed();
    std::optional<BuildFailure> found = BuildFailureScanner::first(buildLog);
    if (!found)
        found = BuildFailureScanner::first(output);

    BuildFailureText text;
    text.headline = found ? found->headline : exitSentence;
    if (output.isEmpty())
        text.description = text.headline;
    else
        text.description = text.headline + QStringLiteral("\n\n")
                + (found ? keptEnd(output, *found)
                         : TextTail::lastLines(output, outputTailByteCount));
    text.logText = text.headline == exitSentence ? exitSentence
                                                 : text.headline + QLatin1Char('\n') + exitSentence;
    return text;
}
