#pragma once

#include <QString>
#include <QStringList>

// What broke first in a build, as its output tells it: a headline that names it, the lines that
// explain it and the lines it was read from. BuildFailureScanner finds it in an output; each kind
// is read by a recognizer of its own (BuildFailure<Kind>), which makes one of these.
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

    bool operator==(const BuildFailure &) const = default;
};
