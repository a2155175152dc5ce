#pragma once

#include "Models/NameRules.h"

#include <QString>

#include <optional>

// Why the simulator manager refused a create, duplicate or delete before running any tool. The
// manager shows the description on its error line; nothing else sees these.
struct SimulatorManagerError
{
    enum class Kind {
        // A run is being admitted for the simulator or runs on it.
        activeOperation,
        missingDevice,
        invalidName,
        // A name a line of the log or a child could not take whole: the name rules' sentence.
        nameRefused,
        missingRuntimeOrDeviceType,
        // An uncertain create or duplicate was not confirmed; a refresh must come first.
        mutationReviewRequired,
        // Another deletion of the same simulator has not returned yet.
        deletionInProgress,
        // The simulator's deletion already completed during this launch.
        alreadyDeleted,
    };

    Kind kind = Kind::missingDevice;
    // The simulator's name, for the kinds that name one.
    QString simulatorName;
    std::optional<NameRules::Refusal> nameRefusal;

    static SimulatorManagerError activeOperation(QString simulatorName);
    static SimulatorManagerError missingDevice() { return {Kind::missingDevice, {}}; }
    static SimulatorManagerError invalidName() { return {Kind::invalidName, {}}; }
    static SimulatorManagerError nameRefused(const NameRules::Refusal &refusal);
    static SimulatorManagerError missingRuntimeOrDeviceType()
    {
        return {Kind::missingRuntimeOrDeviceType, {}};
    }
    static SimulatorManagerError mutationReviewRequired()
    {
        return {Kind::mutationReviewRequired, {}};
    }
    static SimulatorManagerError deletionInProgress(QString simulatorName);
    static SimulatorManagerError alreadyDeleted(QString simulatorName);

    QString description() const;

    bool operator==(const SimulatorManagerError &) const = default;
};
