#pragma once

#include "Models/ActionOrigin.h"
#include "WidgetKit/KeyboardRouter.h"

namespace KeyboardSummons {

// What brings a window up, for where the user asked for the action that brings it.
inline KeyboardRouter::Summons of(ActionOrigin origin)
{
    switch (origin) {
    case ActionOrigin::ourWindow:
        return KeyboardRouter::Summons::user;
    case ActionOrigin::statusItem:
        return KeyboardRouter::Summons::userElsewhere;
    case ActionOrigin::globalShortcut:
        return KeyboardRouter::Summons::unprompted;
    }
    return KeyboardRouter::Summons::unprompted;
}

} // namespace KeyboardSummons
