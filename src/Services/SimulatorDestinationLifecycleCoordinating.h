#pragma once

#include <QObject>
#include <QString>

// Who may delete a simulator, and which simulators were deleted during this launch: a simulator
// must not be deleted while a run is being admitted for it or is using it, and a deleted one must
// not be run. The run coordinator's SimulatorDestinationReservations keep both facts in memory
// and offer them through this interface to the simulator manager (reserve, delete, then complete or
// release) and to the reconciliation after a listing (restore). Identifiers are simulator UDIDs
// compared as exact text. Everything here happens on the main thread and nothing fails.
class SimulatorDestinationLifecycleCoordinating : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~SimulatorDestinationLifecycleCoordinating() override = default;

    // A run is being admitted for this simulator, or the current operation runs on it.
    virtual bool isSimulatorDestinationInUse(const QString &identifier) const = 0;
    // Reserved for a deletion that has not completed or been released yet.
    virtual bool isSimulatorDestinationReservedForDeletion(const QString &identifier) const = 0;
    // False for an empty identifier, one in use, one already reserved and one whose deletion
    // completed; otherwise reserves it, emits one change and returns true.
    virtual bool reserveSimulatorDestinationForDeletion(const QString &identifier) = 0;
    // A reserved simulator becomes unavailable (one change); anything else stays as it is.
    virtual void completeSimulatorDestinationDeletion(const QString &identifier) = 0;
    // A reserved simulator is free again (one change); anything else stays as it is.
    virtual void releaseSimulatorDestinationReservation(const QString &identifier) = 0;
    // The simulator turned out to exist: it leaves both the reservations and the unavailable
    // simulators, with exactly one change when either held it and none otherwise.
    virtual void restoreSimulatorDestination(const QString &identifier) = 0;

Q_SIGNALS:
    // One per change of anything the in-use test or a reservation depends on; delivered
    // synchronously, so a receiver that asks isSimulatorDestinationInUse() sees the state that
    // caused it. Nothing is delivered on connecting.
    void simulatorDestinationLifecycleChanged();
};
