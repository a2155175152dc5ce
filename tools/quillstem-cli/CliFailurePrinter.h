#pragma once

#include "Commands/QuillstemCommandOperationRecord.h"

#include <QString>

// What a failed operation's record explains beyond its headline, for a person at a terminal:
// the lines its headline was read from (a linker's symbols and where they are referenced, a
// failed step's last lines, the cause under a message) or a crashed app's last lines and how it
// ended. Empty when the record explains nothing more.
namespace CliFailurePrinter {

QString explanation(const QuillstemCommandOperationRecord &record);

} // namespace CliFailurePrinter
