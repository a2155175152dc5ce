/*
 * Orders texts by the code points of their NFC-composed forms and drops texts that compose to the
 * same characters. sortedUnique removes the duplicates first, keeping each first spelling, then
 * sorts what remains with lessThan.
 */
#include "PlainTextOrder.h"

#include <QSet>

#include <algorithm>

namespace PlainTextOrder {

bool lessThan(const QString &lhs, const QString &rhs)
{
    const QList<uint> left = lhs.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = rhs.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

QStringList sortedUnique(const QStringList &texts)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &text : texts) {
        const QString composed = text.normalized(QString::NormalizationForm_C);
        if (seen.contains(composed))
            continue;
        seen.insert(composed);
        // The text is kept as given, not in its composed form, so stored spellings come back
        // unchanged.
        result.append(text);
    }
    std::stable_sort(result.begin(), result.end(), lessThan);
    return result;
}

} // namespace PlainTextOrder
