/*
 * Keeps the reservation state of simulator destinations in three sets and answers the coordinator
 * interface from them. reserve moves an identifier from free to reserved. complete then moves it
 * to unavailable, or release returns it to free, and restore clears both states. Each mutating
 * call is logged before any check. The change signal fires only when a set actually changed.
 */
#pragma once

#include "Services/SimulatorDestinationLifecycleCoordinating.h"

#include <QSet>
#include <QStringList>

// The reservation rules of the run coordinator, without runs: what the reconciliation and the
// simulator manager rely on, with a log of the calls made.
class FakeLifecycleCoordinator final : public SimulatorDestinationLifecycleCoordinating
{
public:
    // Nothing here changes this set; while an identifier is in it, reserve refuses it.
    QSet<QString> inUse;
    QSet<QString> reserved;
    QSet<QString> unavailable;
    // Holds entries such as "reserve X" in call order, refused and no-op calls included.
    QStringList calls;

    bool isSimulatorDestinationInUse(const QString &identifier) const override
    {
        return inUse.contains(identifier);
    }

    bool isSimulatorDestinationReservedForDeletion(const QString &identifier) const override
    {
        return reserved.contains(identifier);
    }

    bool reserveSimulatorDestinationForDeletion(const QString &identifier) override
    {
        calls << QStringLiteral("reserve ") + identifier;
        // Refuses an empty identifier, one in use, one already reserved, or one already deleted,
        // so a second reserve of the same identifier returns false.
        if (identifier.isEmpty() || inUse.contains(identifier) || reserved.contains(identifier)
            || unavailable.contains(identifier))
            return false;
        reserved.insert(identifier);
        Q_EMIT simulatorDestinationLifecycleChanged();
        return true;
    }

    void completeSimulatorDestinationDeletion(const QString &identifier) override
    {
        calls << QStringLiteral("complete ") + identifier;
        // Completing an identifier that was never reserved is ignored and does not make it
        // unavailable.
        if (!reserved.remove(identifier))
            return;
        unavailable.insert(identifier);
        Q_EMIT simulatorDestinationLifecycleChanged();
    }

    void releaseSimulatorDestinationReservation(const QString &identifier) override
    {
        calls << QStringLiteral("release ") + identifier;
        if (reserved.remove(identifier))
            Q_EMIT simulatorDestinationLifecycleChanged();
    }

    void restoreSimulatorDestination(const QString &identifier) override
    {
        calls << QStringLiteral("restore ") + identifier;
        // Both removals always run, so restore clears an identifier in either state.
        const bool wasReserved = reserved.remove(identifier);
        const bool wasUnavailable = unavailable.remove(identifier);
        if (wasReserved || wasUnavailable)
            Q_EMIT simulatorDestinationLifecycleChanged();
    }
};
