/*
 * Each call returns a new sequence that nothing ever pushes to or finishes.
 */
#include "InertKeyboardShortcutListener.h"

#include "App/KeyUpEventSequence.h"

std::shared_ptr<KeyUpEventSequence> InertKeyboardShortcutListener::keyUpEvents(
        const KeyboardShortcutName &)
{
    return std::make_shared<KeyUpEventSequence>();
}
