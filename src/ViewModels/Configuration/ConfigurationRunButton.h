#pragma once

#include "ViewModels/Configuration/ConfigurationRunControlState.h"

#include <QString>

#include <optional>

// How the configuration window's Run/Stop button shows the run control: a pure function of the
// control's state and the editor's, told without a window.
struct ConfigurationRunButton
{
    bool visible = false;
    bool enabled = false;
    // Stop and Stopping…: drawn red, with the stop symbol.
    bool stops = false;
    QString title;
    QString toolTip;

    bool operator==(const ConfigurationRunButton &) const = default;

    // Hidden for a draft and wherever there is no control; Run is enabled only when the editor
    // could save what it shows, as that is what a click runs.
    static ConfigurationRunButton of(const std::optional<ConfigurationRunControlState> &state,
                                     bool isDraft,
                                     bool canSave);
};
