/*
 * Factories for the refusals that name a simulator or carry a name refusal, and the sentence each
 * kind shows on the manager's error line.
 */
#include "ViewModels/Simulators/SimulatorManagerError.h"

SimulatorManagerError SimulatorManagerError::activeOperation(QString simulatorName)
{
    // Kinds that name a simulator put simulatorName into their sentence, so they are built through
    // these factories.
    return {Kind::activeOperation, std::move(simulatorName)};
}

SimulatorManagerError SimulatorManagerError::deletionInProgress(QString simulatorName)
{
    return {Kind::deletionInProgress, std::move(simulatorName)};
}

SimulatorManagerError SimulatorManagerError::alreadyDeleted(QString simulatorName)
{
    return {Kind::alreadyDeleted, std::move(simulatorName)};
}

SimulatorManagerError SimulatorManagerError::nameRefused(const NameRules::Refusal &refusal)
{
    // simulatorName stays empty here; only the refusal is kept.
    return {Kind::nameRefused, {}, refusal};
}

QString SimulatorManagerError::description() const
{
    switch (kind) {
    case Kind::activeOperation:
        return QStringLiteral("Stop the active run on ") + simulatorName
                + QStringLiteral(" before deleting that simulator.");
    case Kind::missingDevice:
        return QStringLiteral("The selected simulator is no longer available. Refresh the list and "
                              "try again.");
    case Kind::invalidName:
        return QStringLiteral("Enter a name for the simulator.");
    case Kind::nameRefused:
        // A nameRefused value that holds no refusal reads as an empty string.
        return nameRefusal ? nameRefusal->description() : QString();
    case Kind::missingRuntimeOrDeviceType:
        return QStringLiteral("Choose an available runtime and compatible device type.");
    case Kind::mutationReviewRequired:
        return QStringLiteral("Refresh and review the simulator list before trying another create "
                              "or duplicate.");
    case Kind::deletionInProgress:
        return QStringLiteral("Quillstem is already deleting ") + simulatorName
                + QStringLiteral(". Wait for that deletion to finish.");
    case Kind::alreadyDeleted:
        return QStringLiteral("Quillstem already deleted ") + simulatorName
                + QStringLiteral(". Refresh the list before trying again.");
    }
    // Reached only for a kind outside the enumerators, and then gives an empty string.
    return {};
}
