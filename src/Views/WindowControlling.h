#pragma once

// A window as the application reaches it: most windows need nothing more. Everything else a
// window shows it reads from its window context and observes itself.
class WindowControlling
{
public:
    virtual ~WindowControlling() = default;

    // Shows the window and brings it to the front; where it places itself is its own affair.
    virtual void showWindow() = 0;
};
