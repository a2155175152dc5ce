/*
 * Builds display texts for a finished child: combined output skips empty streams so no stray line
 * feed appears, and a one-sentence exit summary.
 */
#include "CommandResult.h"

#include <QStringList>

QString CommandResult::combinedOutput() const
{
    QStringList parts;
    if (!standardOutput.isEmpty())
        parts << standardOutput;
    if (!standardError.isEmpty())
        parts << standardError;
    return parts.join(QLatin1Char('\n'));
}

QString CommandResult::exitSentence() const
{
    return QStringLiteral("%1 exited with status %2.")
            .arg(command.executableName())
            .arg(terminationStatus);
}
