#pragma once

#include "Models/RunnerActivity.h"
#include "Models/RunnerOperation.h"

#include <QString>
#include <QUuid>

#include <optional>

// What the configuration window's Run/Stop control offers for the configuration under edit,
// derived afresh from the run coordinator on every redraw.
struct ConfigurationRunControlState
{
    enum class Kind {
        // A run of this configuration is busy and can be stopped.
        stop,
        // Another configuration's run is busy, or a run is busy without an operation.
        blocked,
        run,
        stopping,
    };

    Kind kind = Kind::run;
    // The running operation, for stop.
    QUuid operationID;
    // The busy configuration, for blocked.
    QString configurationName;

    static ConfigurationRunControlState stop(const QUuid &operationID)
    {
        return {Kind::stop, operationID, {}};
    }
    static ConfigurationRunControlState blocked(const QString &configurationName)
    {
        return {Kind::blocked, {}, configurationName};
    }
    static ConfigurationRunControlState run() { return {Kind::run, {}, {}}; }
    static ConfigurationRunControlState stopping() { return {Kind::stopping, {}, {}}; }

    bool operator==(const ConfigurationRunControlState &) const = default;

    // None while a draft is edited: there is nothing stored to run.
    static std::optional<ConfigurationRunControlState> derive(
            const std::optional<QUuid> &selectedSavedConfigurationID,
            const RunnerActivity &activity,
            const std::optional<RunnerOperation> &activeOperation);
};
