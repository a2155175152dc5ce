/*
 * Splits a whole text into lines with forEachLine and keeps the unfinished tail as a last line, so
 * "a\n\nb" gives "a" and "b".
 */
#include "LineBreaks.h"

namespace LineBreaks {

QStringList nonEmptyLines(QStringView text)
{
    QStringList lines;
    const QStringView rest = forEachLine(text, [&lines](QStringView line) {
        if (!line.isEmpty())
            lines.append(line.toString());
    });
    if (!rest.isEmpty())
        lines.append(rest.toString());
    return lines;
}

} // namespace LineBreaks
