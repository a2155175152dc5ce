#pragma once

#include "Platform/ModalAlert.h"

// Runs a core alert as a modal message box on the main thread: plain text, its buttons in
// order (the first is the default, Return answers a "\r" button and Escape a "Cancel" one) and
// the suppression checkbox under the text when the alert has one. Over a floating panel it opens
// centred on the panel and is kept above it. One asked from a window of ours takes the keyboard;
// one a global shortcut asked leaves it where the user types and waits for a click.
namespace ModalAlertPresenter {

ModalAlertResponse present(const ModalAlert &alert);

} // namespace ModalAlertPresenter
