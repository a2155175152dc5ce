/*
 * Builds the two launch-confirmation errors and turns them into user text naming the tool and the
 * confirmation it waited for. Only the early-exit text adds the status and what the tool printed.
 */
#include "StreamingProcessSessionError.h"

#include <QStringList>

StreamingProcessSessionError StreamingProcessSessionError::exitedBeforeExpectedOutput(
        Command command, QString expectedOutput, ExecutionTermination termination)
{
    return {Kind::exitedBeforeExpectedOutput,
            std::move(command),
            std::move(expectedOutput),
            std::move(termination)};
}

StreamingProcessSessionError StreamingProcessSessionError::timedOutWaitingForExpectedOutput(
        Command command, QString expectedOutput)
{
    return {Kind::timedOutWaitingForExpectedOutput,
            std::move(command),
            std::move(expectedOutput),
            std::nullopt};
}

QString StreamingProcessSessionError::description() const
{
    const QString tool = command.executableName();
    switch (kind) {
    case Kind::timedOutWaitingForExpectedOutput:
        return QStringLiteral("Timed out waiting for %1 to produce the expected launch "
                              "confirmation for %2.")
                .arg(tool, expectedOutput);
    case Kind::exitedBeforeExpectedOutput: {
        // The factory always sets a termination; otherwise value_or supplies an empty one, which
        // is shown as status unknown.
        const ExecutionTermination ended = termination.value_or(ExecutionTermination{});
        const QString status = ended.terminationStatus ? QString::number(*ended.terminationStatus)
                                                       : QStringLiteral("unknown");
        QString text
                = QStringLiteral("%1 exited with status %2 before producing the expected launch "
                                 "confirmation for %3.")
                          .arg(tool, status, expectedOutput);
        QStringList outputs;
        if (!ended.standardOutput.isEmpty())
            outputs << ended.standardOutput;
        if (!ended.standardError.isEmpty())
            outputs << ended.standardError;
        // The two texts are joined by a line break and trimmed, so output that is only whitespace
        // adds nothing.
        const QString output = outputs.join(QLatin1Char('\n')).trimmed();
        if (!output.isEmpty())
            text += QLatin1Char('\n') + output;
        return text;
    }
    }
    // Reached only for a kind value outside the enum.
    return {};
}
