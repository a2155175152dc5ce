/*
 * Keeps two sets of UDIDs: those reserved for deletion and those deleted. An identifier moves from
 * reserved to deleted by complete, leaves the reserved set by release, and leaves both sets by
 * restore. Each call emits the signal only when a set actually changed, except useChanged, which
 * always emits.
 */
#include "SimulatorDestinationReservations.h"

SimulatorDestinationReservations::SimulatorDestinationReservations(InUseTest isInUse,
                                                                   QObject *parent)
    : SimulatorDestinationLifecycleCoordinating(parent)
    , m_isInUse(std::move(isInUse))
{ }

bool SimulatorDestinationReservations::isClosedToRuns(const QString &identifier) const
{
    return m_deletionReservations.contains(identifier)
            || m_unavailableIdentifiers.contains(identifier);
}

void SimulatorDestinationReservations::useChanged()
{
    Q_EMIT simulatorDestinationLifecycleChanged();
}

bool SimulatorDestinationReservations::isSimulatorDestinationInUse(const QString &identifier) const
{
    // With no test handed in, no simulator ever counts as in use.
    return m_isInUse && m_isInUse(identifier);
}

bool SimulatorDestinationReservations::isSimulatorDestinationReservedForDeletion(
        const QString &identifier) const
{
    return m_deletionReservations.contains(identifier);
}

bool SimulatorDestinationReservations::reserveSimulatorDestinationForDeletion(
        const QString &identifier)
{
    // Refusing anything closed to runs covers both a second reservation and a simulator whose
    // deletion already completed; restore is the only way to reserve such a simulator again.
    if (identifier.isEmpty() || isSimulatorDestinationInUse(identifier)
        || isClosedToRuns(identifier)) {
        return false;
    }
    m_deletionReservations.insert(identifier);
    Q_EMIT simulatorDestinationLifecycleChanged();
    return true;
}

void SimulatorDestinationReservations::completeSimulatorDestinationDeletion(
        const QString &identifier)
{
    // The remove result acts as the guard, so an unreserved identifier never becomes unavailable
    // and no signal is emitted.
    if (!m_deletionReservations.remove(identifier))
        return;
    m_unavailableIdentifiers.insert(identifier);
    Q_EMIT simulatorDestinationLifecycleChanged();
}

void SimulatorDestinationReservations::releaseSimulatorDestinationReservation(
        const QString &identifier)
{
    if (m_deletionReservations.remove(identifier))
        Q_EMIT simulatorDestinationLifecycleChanged();
}

void SimulatorDestinationReservations::restoreSimulatorDestination(const QString &identifier)
{
    // Both removals run before the check, so an identifier held in both sets is cleared from each
    // with a single signal.
    const bool wasReserved = m_deletionReservations.remove(identifier);
    const bool wasUnavailable = m_unavailableIdentifiers.remove(identifier);
    if (wasReserved || wasUnavailable)
        Q_EMIT simulatorDestinationLifecycleChanged();
}
