/*
 * Builds the message shown for each run driver failure kind; the missing-viewer message lists
 * every candidate path looked at, one per line.
 */
#include "ApplicationRunDriverError.h"

#include <QStringList>

QString ApplicationRunDriverError::description() const
{
    switch (kind) {
    case Kind::destinationViewerMissing: {
        QStringList lines{QStringLiteral(
                "Quillstem couldn't find Device Hub or Simulator in the selected Xcode. "
                "Looked in:")};
        // With two candidates the message is three lines: the heading, then each candidate as a
        // local path, in the order given.
        for (const QUrl &candidate : candidates)
            lines << candidate.toLocalFile();
        return lines.join(QLatin1Char('\n'));
    }
    case Kind::destinationViewerActivationRejected:
        return QStringLiteral(
                "macOS rejected Quillstem's request to bring Device Hub or Simulator forward.");
    case Kind::destinationViewerActivationTimedOut:
        return QStringLiteral(
                "The device viewer launched, but did not become the active application.");
    }
    // Reached only for a value outside the enumerators.
    return {};
}
