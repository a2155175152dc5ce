#include "BuildFailureLine.h"

#include "Models/BuildOutputLines.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &driverSummaryPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
            R"(^(?:[A-Za-z-]+ )?command failed (?:with exit code -?\d+|due to signal \d+))"));
    return pattern;
}

// The indented lines below, blank ones skipped, until a line that is not indented; the first
// may be flush when it gives a reason.
QList<QStringView> causeLines(BuildFailureLines::Cursor &lines, bool reasonMayBeFlush)
{
    QList<QStringView> cause;
    while (const std::optional<BuildFailureLines::Line> line = lines.peek()) {
        const QStringView trimmed = line->text.trimmed();
        const bool taken = BuildFailureLines::isIndented(line->text)
                || (reasonMayBeFlush && cause.isEmpty() && trimmed.startsWith(u"Reason:"));
        if (!taken && !trimmed.isEmpty())
            break;
        lines.next();
        if (taken && !trimmed.isEmpty() && cause.size() < BuildFailure::blockLineCount)
            cause.append(line->text);
    }
    return cause;
}

} // namespace

namespace BuildFailureLine {

BuildFailure read(BuildFailureLines::Cursor &lines, QStringView line, const QString &headline)
{
    BuildFailure failure;
    const std::optional<BuildDiagnostic> diagnostic = BuildOutputLines::diagnostic(line);
    const bool located = diagnostic && diagnostic->filePath;
    failure.kind = !located && BuildOutputLines::isAboutSigning(headline)
            ? BuildFailure::Kind::signing
            : BuildFailure::Kind::error;
    QString text = headline;
    QList<QStringView> cause;
    // A message that ends in a colon goes on below; so does one that gives its reason there.
    const std::optional<BuildFailureLines::Line> below = lines.peek();
    if (!located
        && (headline.endsWith(u':') || (below && below->text.trimmed().startsWith(u"Reason:")))) {
        cause = causeLines(lines, !headline.endsWith(u':'));
        if (!cause.isEmpty())
            text += QLatin1Char(' ') + cause.constFirst().trimmed().toString();
    }
    failure.headline = BuildOutputLines::cutHeadline(text);
    failure.block = BuildFailureLines::strings(cause);
    failure.excerpt = BuildFailureLines::joined(QList<QStringView>{line} + cause);
    return failure;
}

bool isDriverSummary(QStringView headline)
{
    return driverSummaryPattern().match(headline).hasMatch();
}

} // namespace BuildFailureLine
