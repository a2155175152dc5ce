#pragma once

#include "Services/SimulatorDestinationLifecycleCoordinating.h"

#include <QSet>
#include <QString>

#include <functional>

// The simulators reserved for deletion and those deleted during this launch. Whether a
// simulator is in use is the run coordinator's to say: it hands in that test and calls
// useChanged() whenever the answer may have changed, so that observers hear of admissions and
// ends of operations through the same one signal as of reservations. Main thread only.
class SimulatorDestinationReservations final : public SimulatorDestinationLifecycleCoordinating
{
    Q_OBJECT

public:
    using InUseTest = std::function<bool(const QString &identifier)>;

    explicit SimulatorDestinationReservations(InUseTest isInUse, QObject *parent = nullptr);

    // Reserved for a deletion or deleted: no run may be admitted for it.
    bool isClosedToRuns(const QString &identifier) const;
    // One change, whether or not the in-use test's answer really changed.
    void useChanged();

    bool isSimulatorDestinationInUse(const QString &identifier) const override;
    bool isSimulatorDestinationReservedForDeletion(const QString &identifier) const override;
    bool reserveSimulatorDestinationForDeletion(const QString &identifier) override;
    void completeSimulatorDestinationDeletion(const QString &identifier) override;
    void releaseSimulatorDestinationReservation(const QString &identifier) override;
    void restoreSimulatorDestination(const QString &identifier) override;

private:
    InUseTest m_isInUse;
    QSet<QString> m_deletionReservations;
    QSet<QString> m_unavailableIdentifiers;
};
