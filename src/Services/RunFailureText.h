#pragma once

#include <QString>

#include <optional>

struct BuildServiceError;
struct ExecutionError;

// The texts a failed operation is told by: the last completion's message, the activity's, the
// notification's and what the history and the log keep.
struct RunFailureText
{
    // The first line: the last completion's message and the notification's body.
    QString summary;
    // The first 500 characters: the failed activity's message.
    QString message;
    // Trimmed at both ends, "Unknown error" when nothing is left.
    QString fullDescription;
    // What the history, the log and the full failure description keep of it: a build's whole
    // output can be the description, so at most 64 KiB: its first line, a line "…" and its end
    // (only "…" and its end when the first line alone is too long).
    QString recordedDescription;

    static constexpr qsizetype messageCharacterCount = 500;
    static constexpr qsizetype recordedDescriptionByteCount = 64 * 1024;

    static RunFailureText make(const QString &description);
    // At most `byteCount` bytes of the text in UTF-8, cut as `recordedDescription` is.
    static QString kept(const QString &text, qsizetype byteCount = recordedDescriptionByteCount);

    // The exit status a failure carries: a non-zero exit of a command, or the launch tool's end
    // before it confirmed the launch.
    static std::optional<qint32> terminationStatus(const BuildServiceError &error);
    static std::optional<qint32> terminationStatus(const ExecutionError &error);

    bool operator==(const RunFailureText &) const = default;
};
