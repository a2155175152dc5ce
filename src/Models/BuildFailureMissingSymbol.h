#pragma once

#include "Models/BuildFailure.h"
#include "Models/BuildFailureLines.h"

// A linker that misses symbols: "Undefined symbols for architecture arm64:" (or "ld: Undefined
// symbols:"), then each symbol with where it is referenced. Its headline is the first symbol and
// its first reference.
namespace BuildFailureMissingSymbol {

// `linker` is the trimmed line without a leading "ld: ".
bool begins(QStringView linker);
BuildFailure read(BuildFailureLines::Cursor &lines, QStringView line, QStringView linker);

} // namespace BuildFailureMissingSymbol
