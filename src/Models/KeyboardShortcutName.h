#pragma once

#include <QString>

// A named slot for a global shortcut. The user records a combination for it in the settings;
// none has a default, so a name does nothing until then.
struct KeyboardShortcutName
{
    QString rawName;

    static const KeyboardShortcutName &toggleRun(); // "toggleRun"
    static const KeyboardShortcutName &showConfiguration(); // "showConfiguration"

    bool operator==(const KeyboardShortcutName &) const = default;
};
