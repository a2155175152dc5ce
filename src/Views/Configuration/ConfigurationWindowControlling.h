#pragma once

// The configuration window as the application coordinator reaches it: built once, on first use,
// and never released, so that reopening shows the same window and the same editing state.
class ConfigurationWindowControlling
{
public:
    virtual ~ConfigurationWindowControlling() = default;

    // Shows the window and brings it to the front.
    virtual void showWindow() = 0;
};
