#pragma once

#include "Commands/QuillstemCommandStatus.h"

#include <QString>

#include <chrono>

// What a person refused as busy needs next: whose operation holds Quillstem, and how to wait
// for it instead of stopping it (which would end someone else's run).
namespace CliBusyText {

// How long the advice waits for someone else's operation: a run lasts until it is stopped.
inline constexpr std::chrono::seconds waitLimit{600};

// "Quillstem is busy with the run of Sample (operation <UUID>), started from the desktop.", the
// wait command, and that stopping is for one's own operation only; empty when the status names
// no operation in progress.
QString holder(const QuillstemCommandStatus &status);

} // namespace CliBusyText
