#pragma once

#include "Models/RunnerActivity.h"
#include "Models/RunnerOperation.h"

#include <QString>

#include <optional>

class ConfigurationEditorModel;

// The line at the start of the configuration window's status bar: what is running, else what is
// missing, else how this configuration saves.
struct ConfigurationStatusCaption
{
    // What the caption is read from, so that it can be told without a window or a toolchain.
    struct Inputs
    {
        bool isLoading = false;
        bool canSave = false;
        bool isDraft = true;
        bool hasXcode = false;
        bool hasContainer = false;
        bool hasScheme = false;
        bool hasDestination = false;
        bool hasUnavailableDestination = false;
        RunnerActivity activity = RunnerActivity::idle();
        std::optional<RunnerOperation> activeOperation;

        static Inputs of(const ConfigurationEditorModel &model,
                         const RunnerActivity &activity,
                         const std::optional<RunnerOperation> &activeOperation);
    };

    // A small spinner stands before the text.
    bool showsProgress = false;
    QString text;

    bool operator==(const ConfigurationStatusCaption &) const = default;

    static ConfigurationStatusCaption of(const Inputs &inputs);
    // None unless a run is busy; names the operation of any configuration, not only this one.
    static std::optional<QString> runStatusMessage(
            const RunnerActivity &activity, const std::optional<RunnerOperation> &activeOperation);
    static QString incompleteConfigurationMessage(const Inputs &inputs);
};
