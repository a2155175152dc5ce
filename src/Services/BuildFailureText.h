#pragma once

#include <QString>
#include <QStringView>

#include <optional>

struct BuildServiceError;

// What a failed build says when its output went to the run log as it came. Its first line names
// the first error of the compiler or of a build tool, so every place that shows a failure's first
// line (the last completion, the notification, the status, the tooltip) says what broke, not how
// the tool was invoked. Whoever wants more reads the run log.
struct BuildFailureText
{
    // The first error line of the output as a headline, or the exit sentence when it has none.
    QString headline;
    // The headline, an empty line, then the end of the output: what the history and the failed
    // stage keep.
    QString description;
    // The headline and the exit sentence: the log already holds the output above its FAILED line.
    QString logText;

    // How much of the output's end the description keeps: about fifty lines of a build log.
    static constexpr qsizetype outputTailByteCount = 4 * 1024;

    // For a build command that exited with a non-zero status after streaming its output; none for
    // every other failure, which keeps its own description. `buildLog` is what the build wrote to
    // the run log, the whole of it, where the headline is looked for.
    static std::optional<BuildFailureText> make(const BuildServiceError &error,
                                                QStringView buildLog);

    bool operator==(const BuildFailureText &) const = default;
};
