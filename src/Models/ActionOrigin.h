#pragma once

// Where the user asked for an action, for whatever it brings up to decide whether it may take
// the keyboard (KeyboardRouter). A click or a key in a window of ours is an answer given there:
// what it opens takes the keyboard. A click on the status item leaves the keyboard in the program
// the user was in: what it opens answers that click and takes the keyboard, and gives it back
// there as it closes. A global shortcut is pressed wherever the user types, often between two
// keys meant for another program: what it opens must wait for a click before keys act on it.
enum class ActionOrigin {
    // A click or a key of the user's in a window of ours.
    ourWindow,
    // A click on the status item or in its menu.
    statusItem,
    // A global shortcut of ours, pressed wherever the keyboard was.
    globalShortcut,
};
