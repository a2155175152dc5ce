#pragma once

#include "Platform/ModalAlert.h"

#include <chrono>

// Runs a core alert as a modal message box on the main thread: plain text, its buttons in
// order (the first is the default, Return answers a "\r" button and Escape a "Cancel" one) and
// the suppression checkbox under the text when the alert has one. Over a floating panel it opens
// centred on the panel and is kept above it. One that comes while no window of ours has the
// keyboard ignores keys for a while once it has it; clicks answer it at once.
namespace ModalAlertPresenter {

// How long an alert that comes while no window of ours has the keyboard ignores keys once it has
// it: the user may be typing in another program (the trust question of a run the global shortcut
// started), and their next Return or Space must not answer a question they have not seen.
inline constexpr std::chrono::milliseconds keysIgnoredAtFirst{1000};

ModalAlertResponse present(const ModalAlert &alert,
                           std::chrono::milliseconds ignoresKeysFor = keysIgnoredAtFirst);

} // namespace ModalAlertPresenter
