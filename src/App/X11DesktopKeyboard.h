#pragma once

// The X11 desktop's side of where the keyboard goes (KeyboardRouter::Desktop): which window of
// another program has the keyboard, handing it back there, giving a window of ours the keyboard
// as the user's deliberate act, and asking for attention with both the demands-attention state
// and the urgency hint. Also lets a click on the status item bring a pending window forward while
// a modal window of ours blocks the status item's own window. Nothing on another platform.
namespace X11DesktopKeyboard {

// Idempotent; needs the application object.
void install();

} // namespace X11DesktopKeyboard
