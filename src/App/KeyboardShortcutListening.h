#pragma once

#include "Models/KeyboardShortcutName.h"

#include <memory>

class KeyUpEventSequence;

// Where global key-ups come from. Each call gives a new sequence that yields one element per
// release of the name's recorded combination and ends only when the listener ends it.
class KeyboardShortcutListening
{
public:
    virtual ~KeyboardShortcutListening() = default;
    virtual std::shared_ptr<KeyUpEventSequence> keyUpEvents(const KeyboardShortcutName &name) = 0;
};
