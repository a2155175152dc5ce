#pragma once

#include "App/KeyboardShortcutListening.h"

// For desktops where no global key can be grabbed: the sequences stay open and never yield, so
// the shortcuts simply do nothing.
class InertKeyboardShortcutListener : public KeyboardShortcutListening
{
public:
    std::shared_ptr<KeyUpEventSequence> keyUpEvents(const KeyboardShortcutName &name) override;
};
