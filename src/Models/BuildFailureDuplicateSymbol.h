#pragma once

#include "Models/BuildFailure.h"
#include "Models/BuildFailureLines.h"

// A linker that found a symbol twice: "duplicate symbol '_x' in:", then the objects. Its headline
// is the symbol and the objects that define it.
namespace BuildFailureDuplicateSymbol {

// `linker` is the trimmed line without a leading "ld: ".
bool begins(QStringView linker);
BuildFailure read(BuildFailureLines::Cursor &lines, QStringView line, QStringView linker);

} // namespace BuildFailureDuplicateSymbol
