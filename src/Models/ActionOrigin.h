#pragma once

// Where the user asked for an action, for whatever it brings up to decide whether it may take
// the keyboard. A click or a key in a window or menu of ours is an answer given there: what it
// opens takes the keyboard. A global shortcut is pressed wherever the user types, often between
// two keys meant for another program: what it opens must wait for a click before keys act on it.
enum class ActionOrigin {
    // A click or a key of the user's in a window of ours, the status item's menu included.
    ourWindow,
    // A global shortcut of ours, pressed wherever the keyboard was.
    globalShortcut,
};
