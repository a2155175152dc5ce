#pragma once

#include <QString>

// The standard commands of the main menu on this desktop, by their action names: those the
// application performs ("hide:", "terminate:", "arrangeInFront:", …) and those that go to whatever
// has the focus: the active window ("performClose:", "performMiniaturize:", "performZoom:") or the
// focused text field ("undo:", "copy:", "selectAll:", …).
namespace StandardMenuActions {

// Whether the command would do something now, as the menu shows it.
bool canPerform(const QString &action);
// Does nothing when the command cannot be performed now.
void perform(const QString &action);

} // namespace StandardMenuActions
