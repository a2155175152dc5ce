/*
 * Each slot is a function-local static created on first use, so all callers share one object per
 * name.
 */
#include "KeyboardShortcutName.h"

const KeyboardShortcutName &KeyboardShortcutName::toggleRun()
{
    static const KeyboardShortcutName name{QStringLiteral("toggleRun")};
    return name;
}

const KeyboardShortcutName &KeyboardShortcutName::showConfiguration()
{
    static const KeyboardShortcutName name{QStringLiteral("showConfiguration")};
    return name;
}
