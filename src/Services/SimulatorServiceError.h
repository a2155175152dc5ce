#pragma once

#include <QString>

// What the simulator service itself finds wrong with an answer of simctl.
struct SimulatorServiceError
{
    enum class Kind {
        // simctl exited with status zero but printed no identifier of the new simulator;
        // `operation` is "create operation" or "clone operation".
        missingDeviceIdentifier,
    };

    Kind kind = Kind::missingDeviceIdentifier;
    QString operation;

    static SimulatorServiceError missingDeviceIdentifier(QString operation);

    QString description() const;

    bool operator==(const SimulatorServiceError &) const = default;
};
