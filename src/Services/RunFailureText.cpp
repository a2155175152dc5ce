/*
 * Derives the texts a failure is shown and kept by from one description, and reads an exit status
 * out of build and execution errors. make trims once, and every other text comes from that trimmed
 * form. kept measures size in UTF-8 bytes but cuts at UTF-16 indices found by the TextTail
 * helpers.
 */
#include "RunFailureText.h"

#include "Execution/ExecutionError.h"
#include "Models/Graphemes.h"
#include "Models/LineBreaks.h"
#include "Models/TextTail.h"
#include "Services/BuildServiceError.h"

namespace {

const QString ellipsis = QStringLiteral("\u2026");

qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

} // namespace

RunFailureText RunFailureText::make(const QString &description)
{
    RunFailureText text;
    text.fullDescription = description.trimmed();
    if (text.fullDescription.isEmpty())
        text.fullDescription = QStringLiteral("Unknown error");
    const QStringList lines = LineBreaks::nonEmptyLines(text.fullDescription);
    // If no non-empty line is found, the summary falls back to the same placeholder.
    text.summary = lines.isEmpty() ? QStringLiteral("Unknown error") : lines.constFirst();
    text.message = Graphemes::truncated(text.fullDescription, messageCharacterCount);
    text.recordedDescription = kept(text.fullDescription);
    return text;
}

// All of it when it fits; else its first line, a line "…" and its end from a line start, so the
// record still begins with what the first line says; else, when the first line alone would take
// half of it, "…" and the end.
QString RunFailureText::kept(const QString &text, qsizetype byteCount)
{
    if (utf8Size(text) <= byteCount)
        return text;
    qsizetype firstLineEnd = 0;
    // This scans to the first line break. When there is none, firstLineEnd equals text.size(), so
    // the text is one line.
    while (firstLineEnd < text.size() && !LineBreaks::isLineBreak(text.at(firstLineEnd).unicode()))
        ++firstLineEnd;
    const QString joint
            = text.first(firstLineEnd) + QLatin1Char('\n') + ellipsis + QLatin1Char('\n');
    // The first-line form needs a line after the first, and the joint must take at most half the
    // budget. The joint is the first line plus 5 bytes, so at 65536 bytes the first line may be up
    // to 32763 bytes.
    if (firstLineEnd < text.size() && utf8Size(joint) <= byteCount / 2) {
        const QStringView rest = QStringView(text).sliced(firstLineEnd);
        const qsizetype start = TextTail::fittingStart(rest, byteCount - utf8Size(joint));
        // The tail is moved on to a line start so it never begins mid-line.
        return joint + rest.sliced(TextTail::nextLineStart(rest, start)).toString();
    }
    // The ellipsis takes 3 UTF-8 bytes, so the tail gets byteCount - 3.
    return ellipsis + text.sliced(TextTail::fittingStart(text, byteCount - utf8Size(ellipsis)));
}

std::optional<qint32> RunFailureText::terminationStatus(const BuildServiceError &error)
{
    const std::optional<CommandRunnerError> &commandError = error.commandError;
    // Only a non-zero exit that carries its result yields a status. Other command errors yield
    // none.
    if (commandError && commandError->kind == CommandRunnerError::Kind::nonZeroExit
        && commandError->result)
        return commandError->result->terminationStatus;
    return std::nullopt;
}

std::optional<qint32> RunFailureText::terminationStatus(const ExecutionError &error)
{
    if (const auto *commandError = error.as<CommandRunnerError>()) {
        if (commandError->kind == CommandRunnerError::Kind::nonZeroExit && commandError->result)
            return commandError->result->terminationStatus;
        return std::nullopt;
    }
    // Only an early exit with a known termination carries a status. Any other error type yields
    // none.
    if (const auto *sessionError = error.as<StreamingProcessSessionError>()) {
        if (sessionError->kind == StreamingProcessSessionError::Kind::exitedBeforeExpectedOutput
            && sessionError->termination) {
            return sessionError->termination->terminationStatus;
        }
    }
    return std::nullopt;
}
