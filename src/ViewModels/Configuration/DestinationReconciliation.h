#pragma once

#include "Models/RunDestination.h"

#include <QList>
#include <QString>

#include <optional>

// The reason a chosen destination carries once the selected Xcode no longer lists it.
QString unavailableDestinationMessage();

// Whether a comes before b in the destination menu: the Mac, then simulators, then devices,
// each group by name in the standard order.
bool destinationComesBefore(const RunDestination &a, const RunDestination &b);

// A stable sort by destinationComesBefore: equal entries keep the tool's order.
QList<RunDestination> orderedDestinations(QList<RunDestination> destinations);

struct ReconciledDestinations
{
    QList<RunDestination> destinations;
    // Empty only for an empty list without a previous selection.
    QString selectedDestinationID;

    bool operator==(const ReconciledDestinations &) const = default;
};

// Keeps the previous choice selected: found by its id, or by its identifier alone (the same
// device under another platform text). A choice no longer listed is kept as a first entry that
// cannot run, carrying unavailableDestinationMessage() as its reason and its "error" property,
// so that nothing is silently switched to another device. Without a previous choice the first
// entry is selected.
ReconciledDestinations reconcileDestinations(
        QList<RunDestination> destinations, const std::optional<RunDestination> &previousSelection);
