#pragma once

#include "ViewModels/Settings/SettingsTab.h"

// The settings window's selected pane, kept by the window rather than by its view so that
// reopening the window shows the pane the user left.
struct SettingsTabSelection
{
    SettingsTab tab = SettingsTab::general;
};
