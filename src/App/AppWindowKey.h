#pragma once

// Names one window of the application table, and the interface the application reaches it by.
// Keys are declared once, in AppWindows.h; two keys never share a name.
template<typename Window>
struct AppWindowKey
{
    const char *name;
};
