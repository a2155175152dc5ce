#include "BuildFailureText.h"

#include "BuildServiceError.h"

std::optional<BuildFailureText> BuildFailureText::make(const BuildServiceError &error,
                                                       const QList<BuildDiagnostic> &diagnostics)
{
    if (!error.streamedOutput || !error.commandError
        || error.commandError->kind != CommandRunnerError::Kind::nonZeroExit
        || !error.commandError->result)
        return std::nullopt;
    const CommandResult &result = *error.commandError->result;
    const QString exitSentence = result.exitSentence();
    const QString firstLine = headline(diagnostics).value_or(exitSentence);
    const QString output = result.combinedOutput().trimmed();

    BuildFailureText text;
    text.description = output.isEmpty() ? firstLine : firstLine + QStringLiteral("\n\n") + output;
    text.logText = firstLine == exitSentence ? exitSentence
                                             : firstLine + QLatin1Char('\n') + exitSentence;
    return text;
}

std::optional<QString> BuildFailureText::headline(const QList<BuildDiagnostic> &diagnostics)
{
    for (const BuildDiagnostic &diagnostic : diagnostics) {
        if (diagnostic.kind != BuildDiagnostic::Kind::error)
            continue;
        if (const std::optional<QString> location = diagnostic.locationDescription())
            return *location + QStringLiteral(": ") + diagnostic.message;
        return diagnostic.message;
    }
    return std::nullopt;
}
