#pragma once

#include <QString>

// The settings window's selected pane, kept by the window rather than by its view so that
// reopening the window shows the pane the user left. Empty: the first pane.
struct SettingsTabSelection
{
    QString pane;
};
