#pragma once

#include "Commands/QuillstemCommandStatus.h"

#include <QString>

// What a person refused as busy needs next: whose operation holds Quillstem, and how to wait
// for it instead of stopping it (which would end someone else's run).
namespace CliBusyText {

// "Quillstem is busy with the run of Sample (operation <UUID>), started from the desktop." and
// the wait command; empty when the status names no operation in progress.
QString holder(const QuillstemCommandStatus &status);

} // namespace CliBusyText
