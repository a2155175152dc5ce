#pragma once

#include "Models/BuildFailure.h"
#include "Models/BuildFailureLines.h"

// A failure told on its line: an error of the compiler or of a build tool (as BuildOutputLines
// takes it for a headline), or a signing or provisioning check. A message that goes on below it
// ("Could not resolve package dependencies:" over an indented cause, "Failed to build project …"
// over "Reason: …") takes the cause into its headline.
namespace BuildFailureLine {

// Reads the cause below the line when its message goes on there.
BuildFailure read(BuildFailureLines::Cursor &lines, QStringView line, const QString &headline);
// A compiler driver's summary of a tool that failed under it ("linker command failed with exit
// code 1 (use -v to see invocation)", "compile command failed due to signal 6 …"): it says only
// that something broke, which the lines around it tell.
bool isDriverSummary(QStringView headline);

} // namespace BuildFailureLine
