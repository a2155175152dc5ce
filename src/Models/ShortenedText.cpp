/*
 * Shortens text by binary search over cut points: first the ends of words, then, only if no word
 * end fits, the grapheme boundaries found by QTextBoundaryFinder. Each candidate is the beginning
 * up to a cut followed by "…", and it is judged only by the caller's Fits, whose rule that shorter
 * beginnings also fit is what the search relies on. When even the first character with "…" does
 * not fit, the bare "…" is returned.
 */
#include "ShortenedText.h"

#include "Graphemes.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <optional>

namespace {

const QString ellipsis = QStringLiteral("\u2026");

// The ends of the words: each position where white space follows a character that is none.
QList<qsizetype> wordEnds(QStringView text)
{
    QList<qsizetype> ends;
    // Starting at 1 means leading white space gives no word end: "  ab cd" yields one cut, at 4,
    // after "ab". A last word with no trailing space gives none either, since the whole text was
    // already tested.
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i].isSpace() && !text[i - 1].isSpace())
            ends.append(i);
    }
    return ends;
}

QList<qsizetype> characterBoundaries(const QString &text)
{
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary returns -1 once it is exhausted, which ends the loop; the boundary at the
    // text's end is left out because the whole text was already tested.
    for (qsizetype next = finder.toNextBoundary(); next > 0 && next < text.size();
         next = finder.toNextBoundary())
        boundaries.append(next);
    return boundaries;
}

// The longest of the cuts (in increasing order) whose beginning, with "…", fits.
std::optional<QString> longestFitting(const QString &text,
                                      const QList<qsizetype> &cuts,
                                      const ShortenedText::Fits &fits)
{
    const auto candidate = [&](qsizetype cut) {
        return text.first(cut) + ellipsis;
    };
    qsizetype low = 0;
    qsizetype high = cuts.size();
    // low ends as the number of cuts whose candidate fits. Example: with cuts {3, 7, 12} and only
    // the first two fitting, low ends at 2 and the cut at 7 is returned.
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        if (fits(candidate(cuts.at(middle))))
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0)
        return std::nullopt;
    return candidate(cuts.at(low - 1));
}

} // namespace

namespace ShortenedText {

QString shortened(const QString &text, const Fits &fits)
{
    if (fits(text))
        return text;
    if (const std::optional<QString> atWord = longestFitting(text, wordEnds(text), fits))
        return *atWord;
    return longestFitting(text, characterBoundaries(text), fits).value_or(ellipsis);
}

QString shortened(const QString &text, qsizetype characters)
{
    return shortened(text, [characters](QStringView candidate) {
        return Graphemes::count(candidate) <= characters;
    });
}

} // namespace ShortenedText
