/*
 * Orders run destinations for the menu and reconciles a freshly listed set with the previous
 * choice. reconcileDestinations does not sort the list it is given. It either points the selection
 * at a matching entry or prepends an ineligible copy of the old choice.
 */
#include "DestinationReconciliation.h"

#include "Models/StandardOrder.h"

#include <algorithm>

namespace {

int rank(RunDestinationKind kind)
{
    switch (kind) {
    case RunDestinationKind::mac:
        return 0;
    case RunDestinationKind::simulator:
        return 1;
    case RunDestinationKind::device:
        return 2;
    }
    // Reached only for a value outside the enumerators; such a kind ranks with devices, last.
    return 2;
}

} // namespace

QString unavailableDestinationMessage()
{
    return QStringLiteral("This destination is no longer available from the selected Xcode. "
                          "Choose a replacement to run or save changes.");
}

bool destinationComesBefore(const RunDestination &a, const RunDestination &b)
{
    const RunDestinationKind kindA = a.kind();
    const RunDestinationKind kindB = b.kind();
    // Names decide only within a kind; across kinds the rank alone decides, so a simulator named
    // "A" still follows the Mac.
    if (kindA == kindB)
        return StandardOrder::lessThan(a.name, b.name);
    return rank(kindA) < rank(kindB);
}

QList<RunDestination> orderedDestinations(QList<RunDestination> destinations)
{
    std::stable_sort(destinations.begin(), destinations.end(), destinationComesBefore);
    return destinations;
}

ReconciledDestinations reconcileDestinations(QList<RunDestination> destinations,
                                             const std::optional<RunDestination> &previousSelection)
{
    if (!previousSelection) {
        const QString first = destinations.isEmpty() ? QString() : destinations.first().id();
        return {std::move(destinations), first};
    }
    const QString previousID = previousSelection->id();
    for (const RunDestination &destination : std::as_const(destinations)) {
        // The first entry matching either way wins, in list order, and the list is returned
        // unchanged.
        if (destination.id() == previousID
            || destination.identifier == previousSelection->identifier)
            return {destinations, destination.id()};
    }
    // The copy keeps every other field of the previous choice, and the selection is the copy's id,
    // read after these changes.
    RunDestination kept = *previousSelection;
    kept.isEligible = false;
    kept.ineligibilityReason = unavailableDestinationMessage();
    kept.properties.insert(QStringLiteral("error"), unavailableDestinationMessage());
    destinations.prepend(kept);
    return {std::move(destinations), kept.id()};
}
