#pragma once

#include "App/RunnerMenuController.h"

class QMenu;

// Turns a built status or Dock menu into Qt's menu, replacing what the menu held: every item
// enabled, checked and described exactly as built, the header row as its view when it has one.
namespace RunnerMenuRealization {

void fill(QMenu *menu, const RunnerMenuController::BuiltMenu &built);

} // namespace RunnerMenuRealization
