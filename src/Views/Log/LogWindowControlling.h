#pragma once

// The build-log window over the run log as the application coordinator reaches it.
class LogWindowControlling
{
public:
    virtual ~LogWindowControlling() = default;

    // Shows the window and brings it to the front.
    virtual void showWindow() = 0;
};
