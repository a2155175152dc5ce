#include "BuildFailureText.h"

#include "BuildServiceError.h"
#include "Models/BuildOutputLines.h"
#include "Models/TextTail.h"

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
    const std::optional<QString> found = BuildOutputLines::firstHeadline(buildLog);

    BuildFailureText text;
    text.headline = found ? *found : BuildOutputLines::firstHeadline(output).value_or(exitSentence);
    text.description = output.isEmpty() ? text.headline
                                        : text.headline + QStringLiteral("\n\n")
                    + TextTail::lastLines(output, outputTailByteCount);
    text.logText = text.headline == exitSentence ? exitSentence
                                                 : text.headline + QLatin1Char('\n') + exitSentence;
    return text;
}
