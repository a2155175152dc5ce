/*
 * Turns a text listing of run destinations into RunDestination values. parseDestinations walks the
 * non-empty lines; header lines switch whether the entries after them are eligible, and each
 * brace-enclosed line goes to parseDestinationPairs. An entry is kept only when it has both "id"
 * and "name", and one whose id() repeats an earlier entry is dropped.
 */
#include "DestinationListParser.h"

#include "Models/LineBreaks.h"

#include <QSet>

namespace {

// Tells a missing key apart from an empty value, which QMap::value alone would not.
std::optional<QString> optionalValue(const QMap<QString, QString> &pairs, const QString &key)
{
    const auto it = pairs.constFind(key);
    if (it == pairs.cend())
        return std::nullopt;
    return *it;
}

} // namespace

QMap<QString, QString> parseDestinationPairs(QStringView line)
{
    QMap<QString, QString> pairs;
    // Anything shorter than two characters gives no pairs.
    if (line.size() < 2)
        return pairs;
    // Drops the first and last characters without checking that they are braces.
    const QStringView inner = line.sliced(1, line.size() - 2);
    QString lastKey;
    bool hasKey = false;
    for (QStringView piece : inner.split(u',')) {
        piece = piece.trimmed();
        const qsizetype colon = piece.indexOf(u':');
        if (colon >= 0) {
            // Keys and values are trimmed, and a repeated key overwrites the earlier value.
            lastKey = piece.first(colon).trimmed().toString();
            pairs.insert(lastKey, piece.sliced(colon + 1).trimmed().toString());
            hasKey = true;
        } else if (hasKey) {
            // Pieces before the first key are dropped. Example: "{ id:1, error:a, b }" gives error
            // "a,b", because each piece is trimmed before it is joined.
            pairs[lastKey] += u',' + piece.toString();
        }
    }
    return pairs;
}

QList<RunDestination> parseDestinations(QStringView text)
{
    QList<RunDestination> destinations;
    QSet<QString> seen;
    bool eligibleSection = false;
    const QStringList lines = LineBreaks::nonEmptyLines(text);
    for (const QString &untrimmed : lines) {
        const QString line = untrimmed.trimmed();
        if (line.startsWith(QLatin1String("Available destinations"))
            || line.startsWith(QLatin1String("Destinations compatible"))) {
            eligibleSection = true;
            continue;
        }
        if (line.startsWith(QLatin1String("Ineligible destinations"))
            || line.startsWith(QLatin1String("Destinations incompatible"))) {
            eligibleSection = false;
            continue;
        }
        if (!line.startsWith(u'{') || !line.endsWith(u'}'))
            continue;

        const QMap<QString, QString> pairs = parseDestinationPairs(line);
        const std::optional<QString> identifier = optionalValue(pairs, QStringLiteral("id"));
        const std::optional<QString> name = optionalValue(pairs, QStringLiteral("name"));
        if (!identifier || !name)
            continue;
        RunDestination destination;
        destination.identifier = *identifier;
        destination.name = *name;
        // Platform falls back to "Unknown" when absent.
        destination.platform = pairs.value(QStringLiteral("platform"), QStringLiteral("Unknown"));
        destination.architecture = optionalValue(pairs, QStringLiteral("arch"));
        destination.operatingSystem = optionalValue(pairs, QStringLiteral("OS"));
        // Every pair, including id and name, is kept as a property.
        destination.properties = pairs;
        destination.isEligible = eligibleSection;
        // Only ineligible entries take their "error" value as the reason.
        if (!eligibleSection)
            destination.ineligibilityReason = optionalValue(pairs, QStringLiteral("error"));
        // Duplicates are judged by id(), so the first occurrence wins whichever section it is in.
        if (seen.contains(destination.id()))
            continue;
        seen.insert(destination.id());
        destinations << std::move(destination);
    }
    return destinations;
}
