#pragma once

#include "Platform/ModalAlert.h"

// Runs a core alert as a modal message box on the main thread: plain text, its buttons in
// order (the first is the default, Return answers a "\r" button and Escape a "Cancel" one) and
// the suppression checkbox under the text when the alert has one. Whether it takes the keyboard,
// whether it is a floating panel's and where the keyboard goes as it closes is KeyboardRouter's,
// from where it was asked.
namespace ModalAlertPresenter {

ModalAlertResponse present(const ModalAlert &alert);

} // namespace ModalAlertPresenter
