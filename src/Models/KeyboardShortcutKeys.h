#pragma once

#include "Models/KeyboardShortcut.h"

#include <Qt>

#include <optional>

// The stored form of a shortcut keeps the home platform's virtual key codes and modifier mask,
// so that a settings file moves between machines unchanged. Here, keys travel as Qt keys: the
// recorder turns what the user pressed into the stored form, and the listener turns the stored
// form back into a key to grab. Command maps to Control and Control to Meta, the same pairing Qt
// itself uses on the home platform, so a recorded Ctrl+R reads back as Ctrl+R.
namespace KeyboardShortcutKeys {

// None for a key that has no virtual key code (a bare modifier, a media key, …).
std::optional<int> carbonKeyCode(Qt::Key key);
std::optional<Qt::Key> qtKey(int carbonKeyCode);

int carbonModifiers(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiers(int carbonModifiers);

// None when the key cannot be stored.
std::optional<KeyboardShortcut> shortcut(Qt::Key key, Qt::KeyboardModifiers modifiers);

} // namespace KeyboardShortcutKeys
