#pragma once

#include "Models/BuildFailure.h"

#include <QStringView>

#include <optional>

// Finds what broke first in a build's output. The headline is the first line of the output that
// BuildOutputLines takes for one, unless a failure that spreads over several lines begins earlier
// (each kind is read by a recognizer of its own, BuildFailure<Kind>):
//
// - a linker that misses symbols ("Undefined symbols for architecture arm64:", then each symbol
//   with where it is referenced): the first symbol and its first reference;
// - a linker that found a symbol twice ("duplicate symbol '_x' in:", then the objects): the
//   symbol and the objects that define it;
// - a compiler that crashed ("Stack dump:", then numbered frames): the file and line of the
//   first frame that names one;
// - a build step that failed without a line that tells why ("Command PhaseScriptExecution
//   failed with a nonzero exit code" among the step's own lines): the step and the last line its
//   output gave;
// - a headline that goes on below it ("Could not resolve package dependencies:" over an
//   indented cause, "Failed to build project …" over "Reason: …"): the headline and the cause.
//
// A step's summary ("Command SwiftCompile failed with a nonzero exit code") and a compiler
// driver's ("linker command failed with exit code 1 …") only say that something broke. Tools
// print them before the lines that tell what as often as after, so they name the failure only
// when none of the lines of their step (from its header to the next one) tells more: a crash,
// the linker's symbols or an error found there, before or after the summary, is the failure.
//
// Whatever finds a failure in a stretch of output finds the same one in its excerpt: the lines
// the headline and the block are read from, so a record that keeps only the end of a long output
// can keep them too.
namespace BuildFailureScanner {

// The first failure of the output; none when it tells of none.
std::optional<BuildFailure> first(QStringView output);
// The failure of the output that has this headline; none when no failure there has it.
std::optional<BuildFailure> withHeadline(QStringView output, QStringView headline);

} // namespace BuildFailureScanner
