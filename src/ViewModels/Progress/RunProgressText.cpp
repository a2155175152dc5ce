/*
 * Builds the display and spoken strings for a run's progress from plain numbers: durations, line
 * counts, counted nouns, the log summary, the log tail and a percentage. The functions keep no
 * state, and runLogSummary composes lineCountText and countedNoun with the diagnostic counting
 * helpers.
 */
#include "RunProgressText.h"

#include "ViewModels/Progress/BuildDiagnosticCounts.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace RunProgressText {

QString formatRunDuration(double seconds)
{
    // Below a minute one decimal is kept. From 60 on, the value is first rounded to whole seconds,
    // so 89.5 becomes 90 and then "1m 30s".
    if (seconds < 60)
        return QString::asprintf("%.1fs", seconds);
    // std::round takes halves away from zero.
    const auto whole = static_cast<qint64>(std::round(seconds));
    return QStringLiteral("%1m %2s").arg(whole / 60).arg(whole % 60);
}

QString lineCountText(qint64 lineCount)
{
    // The default locale is the user's; the C locale of a bare environment leaves groups out.
    QString digits = QLocale().toString(lineCount);
    if (digits.isEmpty())
        digits = QString::number(lineCount);
    return digits + QStringLiteral(" lines");
}

QString countedNoun(qsizetype count, const QString &noun)
{
    // Only exactly 1 drops the plural, so 0 gives "0 errors" and 1 gives "1 error".
    return QString::number(count) + QLatin1Char(' ') + noun
            + (count == 1 ? QString() : QStringLiteral("s"));
}

QString runLogSummary(qint64 lineCount,
                      const QList<BuildDiagnostic> &diagnostics,
                      bool showsWarnings)
{
    const QString lines = lineCountText(lineCount);
    // With warnings hidden only errors are passed on, so a log with only warnings has no kind and
    // shows just the line count.
    const QList<BuildDiagnostic> considered = showsWarnings
            ? diagnostics
            : BuildDiagnosticCounts::ofKind(diagnostics, BuildDiagnostic::Kind::error);
    const std::optional<BuildDiagnostic::Kind> kind
            = BuildDiagnosticCounts::mostSevereKind(considered);
    if (!kind)
        return showsWarnings ? lines + QStringLiteral(" · no warnings") : lines;
    // Only the most severe kind is counted: 2 errors and 3 warnings give "2 errors · …", with the
    // warnings left out.
    const QString counted = *kind == BuildDiagnostic::Kind::error
            ? countedNoun(BuildDiagnosticCounts::errorCount(considered), QStringLiteral("error"))
            : countedNoun(BuildDiagnosticCounts::warningCount(considered),
                          QStringLiteral("warning"));
    return counted + QStringLiteral(" · ") + lines;
}

QString runLogTail(QStringView text, int lineCount)
{
    if (lineCount <= 0)
        return {};
    // The tail starts after the lineCount-th line feed from the end, or at the start.
    qsizetype start = 0;
    int feeds = 0;
    // For "a\nb\nc" and 2 lines, feeds are met at index 3 and then 1, so the tail starts at 2 and
    // is "b\nc". Fewer feeds than lines keep the whole text.
    for (qsizetype index = text.size() - 1; index >= 0; --index) {
        if (text[index] == QLatin1Char('\n') && ++feeds == lineCount) {
            start = index + 1;
            break;
        }
    }
    return text.mid(start).toString();
}

QString progressPercentText(double fraction)
{
    // NaN and infinities count as 0, and other values are clamped to 0–1 first, so 1.5 reads "100
    // percent".
    const double percent = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) * 100 : 0;
    return QString::number(static_cast<int>(percent)) + QStringLiteral(" percent");
}

} // namespace RunProgressText
