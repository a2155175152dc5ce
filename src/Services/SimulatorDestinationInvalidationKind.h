#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Why a simulator destination can no longer be used. Stored as the case name; any other text is
// not a kind.
enum class SimulatorDestinationInvalidationKind {
    deleted, // the simulator was deleted
    deletionUnconfirmed, // a delete was tried and its outcome is unknown; it may still exist
};

QString toWireText(SimulatorDestinationInvalidationKind kind);
std::optional<SimulatorDestinationInvalidationKind> parseSimulatorDestinationInvalidationKind(
        QStringView text);
// The reason a configuration on such a simulator shows, also written as its destination's "error".
QString invalidationMessage(SimulatorDestinationInvalidationKind kind);
