#pragma once

#include <QString>

// A failure whose output went to the run log as it came, told by its first line. Every place
// that shows a failure's first line (the last completion, the notification, the status, the
// tooltip) then says what broke, not how a tool was invoked; whoever wants more reads the record
// or the run log.
struct HeadlinedFailure
{
    // At most 500 characters.
    QString headline;
    // The headline, an empty line, then the end of the output: what the history and the failed
    // stage keep, the lines that explain the headline among them.
    QString description;
    // What the log's FAILED block says: the log holds the output above it already.
    QString logText;

    // How much of the output's end the description keeps: about fifty lines of a build log.
    static constexpr qsizetype outputTailByteCount = 4 * 1024;

    bool operator==(const HeadlinedFailure &) const = default;
};
