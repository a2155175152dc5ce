#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// What broke first in a build, as its output tells it: a headline that names it and the lines
// that explain it. The headline is the first line of the output that BuildOutputLines takes for
// one, unless a failure that spreads over several lines begins earlier (each kind is read by a
// recognizer of its own, BuildFailure<Kind>):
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
struct BuildFailure
{
    enum class Kind {
        // An error of the compiler or of a build tool, told on its line.
        error,
        // A signing or provisioning check: a team or a profile would mend it.
        signing,
        buildStep,
        compilerCrash,
        missingSymbol,
        duplicateSymbol,
    };

    Kind kind = Kind::error;
    // At most BuildOutputLines::headlineCharacterCount characters.
    QString headline;
    // The lines that explain the headline, as the output has them (symbols and references, the
    // step's last lines, the crash's frames, the cause): at most blockLineCount, none for a
    // failure its headline says whole.
    QStringList block;
    // The lines the failure is read from, joined by line feeds.
    QString excerpt;

    static constexpr qsizetype blockLineCount = 12;

    // The first failure of the output; none when it tells of none.
    static std::optional<BuildFailure> first(QStringView output);
    // The failure of the output that has this headline; none when no failure there has it.
    static std::optional<BuildFailure> withHeadline(QStringView output, QStringView headline);

    bool operator==(const BuildFailure &) const = default;
};
