#pragma once

#include "Models/SimulatorCatalog.h"

#include <QString>

class SimulatorManagerModel;

// What the create sheet holds while the user fills it in: a name, a runtime and a device type,
// with the defaults the manager proposes and the rule by which the device type (and a name
// nobody typed) follows a change of runtime.
struct CreateSimulatorDraft
{
    QString name;
    // Empty when nothing is chosen.
    QString runtimeID;
    QString deviceTypeID;

    // The default runtime of the manager's platform and the device type it suggests for it,
    // named after that type; "New Simulator" when there is no such pair.
    static CreateSimulatorDraft proposed(const SimulatorManagerModel &model);

    // Keeps a device type the new runtime supports; otherwise takes the suggested one, and the
    // name follows it when it was blank or still the previous type's name.
    void changeRuntime(const QString &newRuntimeID, const SimulatorManagerModel &model);

    // A name, a runtime, and a device type that runtime supports. Whether the runtime is
    // available is the model's to check.
    bool canCreate(const SimulatorCatalog &catalog) const;

    bool operator==(const CreateSimulatorDraft &) const = default;
};
