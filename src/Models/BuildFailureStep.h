#pragma once

#include "Models/BuildFailure.h"

#include <QList>
#include <QStringView>

#include <array>
#include <optional>

// A build step that failed without a line that tells why ("Command PhaseScriptExecution failed
// with a nonzero exit code"): its headline is the step, its target and the last line its output
// gave. A step's lines run from its header ("PhaseScriptExecution Run\ Script … (in target 'App'
// from project 'App')", "SwiftCompile …", "Ld …") to the next header: the indented invocation
// under it, then its own output.
struct BuildFailureStep
{
    QStringView header;
    QStringView word;
    bool inInvocation = true;
    // The last lines of its output, empty lines left out: a ring, as a step can print thousands.
    std::array<QStringView, BuildFailure::blockLineCount> lastLines;
    qsizetype lineCount = 0;

    static bool isHeader(QStringView line);
    static BuildFailureStep startingAt(QStringView header);
    // The word of the step a summary line says failed ("PhaseScriptExecution", "/bin/sh"); none
    // for any other line.
    static std::optional<QStringView> failedWord(QStringView trimmed);

    // A line of the step's, from its header on.
    void add(QStringView line);
    // Whether the summary that names this word is about this step.
    bool isNamedBy(QStringView word) const;
    QList<QStringView> output() const;

    // The failure of this step, told by `summary`, with output lines that came after the summary
    // besides those before it. With no step, the summary's word alone names it.
    static BuildFailure failure(const BuildFailureStep *step,
                                QStringView summary,
                                QStringView word,
                                const QList<QStringView> &laterOutput = {});
};
