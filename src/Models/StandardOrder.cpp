/*
 * Compares two texts in the standard order by walking both together: case-folded characters one at
 * a time and, wherever both sides are at a digit, whole digit runs by value through
 * compareDigitRuns. The first difference decides; when one text runs out first, the shorter one
 * comes first.
 */
#include "StandardOrder.h"

#include <QChar>

namespace StandardOrder {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Compares two runs of ASCII digits by value without converting (runs can be longer than any
// integer type).
int compareDigitRuns(QStringView a, QStringView b)
{
    // One digit is always kept, so "007" and "7" compare equal and "0" stays "0"; then the longer
    // run is the larger one. Example: "9" against "16" compares sizes 1 and 2 and gives -1.
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

} // namespace

int compare(QStringView lhs, QStringView rhs)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < lhs.size() && j < rhs.size()) {
        // Runs are compared only when both sides are at a digit; a digit against a letter compares
        // as ordinary characters.
        if (isDigit(lhs[i]) && isDigit(rhs[j])) {
            qsizetype ie = i;
            while (ie < lhs.size() && isDigit(lhs[ie]))
                ++ie;
            qsizetype je = j;
            while (je < rhs.size() && isDigit(rhs[je]))
                ++je;
            if (const int c = compareDigitRuns(lhs.sliced(i, ie - i), rhs.sliced(j, je - j)))
                return c;
            i = ie;
            j = je;
            continue;
        }
        // Folding is done per UTF-16 code unit, and differing units are ordered by their code
        // value.
        const QChar a = lhs[i].toCaseFolded();
        const QChar b = rhs[j].toCaseFolded();
        if (a != b)
            return a.unicode() < b.unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < lhs.size())
        return 1;
    if (j < rhs.size())
        return -1;
    return 0;
}

} // namespace StandardOrder
