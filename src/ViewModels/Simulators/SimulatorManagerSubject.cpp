/*
 * Builds the simulator manager's subject from the editor's state. Without an installation there is
 * none. A selected simulator destination fixes both the platform and the device. Otherwise the
 * first destination whose platform mentions a simulator gives only the platform.
 */
#include "ViewModels/Simulators/SimulatorManagerSubject.h"

#include "Models/RunDestinationKind.h"

std::optional<SimulatorManagerSubject> SimulatorManagerSubject::from(
        const std::optional<XcodeInstallation> &xcode,
        const QList<RunDestination> &destinations,
        const std::optional<RunDestination> &selectedDestination)
{
    if (!xcode)
        return std::nullopt;
    // Both preferences start empty, so with no simulator destination the subject carries just the
    // installation.
    SimulatorManagerSubject subject{*xcode, std::nullopt, std::nullopt};
    if (selectedDestination && selectedDestination->kind() == RunDestinationKind::simulator) {
        subject.preferredPlatform = selectedDestination->platform;
        subject.initialDeviceIdentifier = selectedDestination->identifier;
        return subject;
    }
    for (const RunDestination &destination : destinations) {
        if (destination.platform.contains(QStringLiteral("Simulator"), Qt::CaseInsensitive)) {
            subject.preferredPlatform = destination.platform;
            break;
        }
    }
    return subject;
}
