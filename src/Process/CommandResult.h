#pragma once

#include "Command.h"

#include <QString>

#include <optional>

// A child that ran to its end. A non-zero status is not a failure here: each caller decides
// what it means.
struct CommandResult
{
    Command command;
    // As the platform reports it: the exit status, or the signal that ended the child.
    int terminationStatus = 0;
    // Decoded as UTF-8, every ill-formed sequence replaced by U+FFFD.
    QString standardOutput;
    QString standardError;
    // The signal that ended the child, when one did: terminationStatus holds its number too.
    std::optional<int> endingSignal;

    // Standard output and standard error, the empty ones dropped, joined with one line feed.
    // Neither is trimmed.
    QString combinedOutput() const;
    // "xcodebuild exited with status 65.": the executable's file name and the status.
    QString exitSentence() const;

    bool operator==(const CommandResult &) const = default;
};
