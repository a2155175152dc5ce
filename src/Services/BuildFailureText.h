#pragma once

#include "Models/BuildDiagnostic.h"

#include <QList>
#include <QString>

#include <optional>

struct BuildServiceError;

// What a failed build says when its output went to the run log as it came. Its first line names
// the first compiler error, so every place that shows a failure's first line or first characters
// (the last completion, the notification, the status, the tooltip) says what broke, not how the
// tool was invoked.
struct BuildFailureText
{
    // The headline, an empty line, then the tool's output as the result kept it.
    QString description;
    // The headline and the exit sentence: the log already holds the output above its FAILED line.
    QString logText;

    // For a build command that exited with a non-zero status after streaming its output; none for
    // every other failure, which keeps its own description.
    static std::optional<BuildFailureText> make(const BuildServiceError &error,
                                                const QList<BuildDiagnostic> &diagnostics);
    // "ContentView.swift:12:5: cannot find 'Foo' in scope" for the first error; its message
    // alone when it names no file. None when the build printed no error.
    static std::optional<QString> headline(const QList<BuildDiagnostic> &diagnostics);

    bool operator==(const BuildFailureText &) const = default;
};
