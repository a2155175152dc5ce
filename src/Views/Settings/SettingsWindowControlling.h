#pragma once

// The settings window as the application coordinator reaches it.
class SettingsWindowControlling
{
public:
    virtual ~SettingsWindowControlling() = default;

    // Brings the application forward and shows the window centred and in front.
    virtual void showWindow() = 0;
};
