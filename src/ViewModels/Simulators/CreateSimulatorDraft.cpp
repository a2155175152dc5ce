/*
 * Builds and updates the create sheet's draft from the manager model's catalog and suggestions.
 * proposed seeds the draft, changeRuntime adjusts the device type and name after a runtime is
 * picked, and canCreate checks the triple against a catalog. All three rely on the supports
 * helper, which asks the catalog for a runtime's device types on every call.
 */
#include "ViewModels/Simulators/CreateSimulatorDraft.h"

#include "ViewModels/Simulators/SimulatorManagerModel.h"

#include <algorithm>

namespace {

bool supports(const SimulatorCatalog &catalog,
              const QString &runtimeID,
              const QString &deviceTypeID)
{
    // Builds the runtime's supported list afresh each time and then looks for an identifier match.
    const QList<SimulatorDeviceType> types = catalog.deviceTypesSupportedByRuntime(runtimeID);
    return std::ranges::any_of(types, [&](const SimulatorDeviceType &type) {
        return type.identifier == deviceTypeID;
    });
}

} // namespace

CreateSimulatorDraft CreateSimulatorDraft::proposed(const SimulatorManagerModel &model)
{
    const std::optional<SimulatorRuntime> runtime
            = model.catalog().defaultRuntime(model.preferredPlatform());
    // A default runtime without a suggested type still keeps the runtime, but the name falls back
    // to "New Simulator" and the type stays empty. With no runtime, only the name is filled.
    if (runtime) {
        if (const std::optional<SimulatorDeviceType> type
            = model.suggestedDeviceType(runtime->identifier))
            return {type->name, runtime->identifier, type->identifier};
    }
    return {QStringLiteral("New Simulator"), runtime ? runtime->identifier : QString(), QString()};
}

void CreateSimulatorDraft::changeRuntime(const QString &newRuntimeID,
                                         const SimulatorManagerModel &model)
{
    // Picking the same runtime again changes nothing, not even a name or type the user edited.
    if (newRuntimeID == runtimeID)
        return;
    runtimeID = newRuntimeID;
    const SimulatorCatalog &catalog = model.catalog();
    // The old type's name is found in the full catalog before the type changes, so the name-follow
    // rule below can compare against it.
    std::optional<QString> previousTypeName;
    for (const SimulatorDeviceType &type : catalog.deviceTypes) {
        if (type.identifier == deviceTypeID) {
            previousTypeName = type.name;
            break;
        }
    }
    const std::optional<SimulatorDeviceType> suggested = model.suggestedDeviceType(runtimeID);
    // Without a suggestion the device type is cleared and the name is left as it is.
    if (!suggested) {
        deviceTypeID.clear();
        return;
    }
    // A type the new runtime also supports is kept together with its name, whatever the
    // suggestion.
    if (supports(catalog, runtimeID, deviceTypeID))
        return;
    deviceTypeID = suggested->identifier;
    // Example: a name equal to the old type's name, such as an untouched proposed name, becomes
    // the suggested type's name. A blank name does too. A name the user typed, such as "Test",
    // stays.
    if (name.trimmed().isEmpty() || (previousTypeName && name == *previousTypeName))
        name = suggested->name;
}

bool CreateSimulatorDraft::canCreate(const SimulatorCatalog &catalog) const
{
    // The name is trimmed first, so a name made only of spaces cannot be created.
    return !name.trimmed().isEmpty() && !runtimeID.isEmpty()
            && supports(catalog, runtimeID, deviceTypeID);
}
