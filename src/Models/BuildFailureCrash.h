#pragma once

#include "Models/BuildFailure.h"
#include "Models/BuildFailureLines.h"

// A compiler that crashed: "Stack dump:", then numbered frames. Its headline is the file and line
// of the first frame that names one ("The compiler crashed while working on View.swift:12:5").
namespace BuildFailureCrash {

bool begins(QStringView trimmed);
// Reads the frames below the line that begins it.
BuildFailure read(BuildFailureLines::Cursor &lines);

} // namespace BuildFailureCrash
