#pragma once

#include "Models/BuildDiagnostic.h"

#include <QList>
#include <QString>
#include <QStringView>

// The texts both progress panels and the build log disclosure compose from a run's numbers.
// Parts are joined with " · "; counts are plain digits with "s" on the noun unless the count is
// 1, except the line count, which follows the user's locale and always says "lines".
namespace RunProgressText {

inline constexpr int logTailLineCount = 200;

// "12.3s" below a minute (59.96 gives "60.0s"), else "2m 6s" from the rounded whole seconds.
QString formatRunDuration(double seconds);

// The line count in the current locale's grouping, then " lines", 1 included.
QString lineCountText(qint64 lineCount);

// The build log's one-line summary: "1,204 lines · no warnings", "2 errors · 1,204 lines",
// "3 warnings · 88 lines" or "88 lines". Only the most severe kind is counted; with warnings
// hidden only errors are considered.
QString runLogSummary(qint64 lineCount,
                      const QList<BuildDiagnostic> &diagnostics,
                      bool showsWarnings);

// "3 errors" or "1 warning".
QString countedNoun(qsizetype count, const QString &noun);

// The last `lineCount` lines of the log, split at line feeds with empty lines kept (a final line
// feed leaves an empty last line), joined again. Found by scanning back from the end, so the
// cost follows the lines kept, not the log's size.
QString runLogTail(QStringView text, int lineCount = logTailLineCount);

// A fraction as a screen reader hears it: "99 percent" for 0.999 (the fraction is cut, not
// rounded).
QString progressPercentText(double fraction);

} // namespace RunProgressText
