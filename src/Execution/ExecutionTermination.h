#pragma once

#include <QString>

#include <optional>

// How a launched application ended. A Mac application has neither a status nor captured output,
// so its end never counts as a failure.
struct ExecutionTermination
{
    // As the platform reports it: the exit status, or the signal that ended the child.
    std::optional<qint32> terminationStatus;
    // Decoded as UTF-8, ill-formed sequences replaced.
    QString standardOutput;
    QString standardError;
    // The signal that ended the child, when one did: terminationStatus holds its number too.
    std::optional<qint32> endingSignal;

    bool operator==(const ExecutionTermination &) const = default;
};
