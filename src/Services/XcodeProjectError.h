#pragma once

#include "Process/CommandRunnerError.h"

#include <QString>

#include <optional>

// How a project query fails: the tool did not start, failed or was cancelled, or what it
// printed could not be read.
struct XcodeProjectError
{
    enum class Kind {
        // xcodebuild did not start, exited non-zero, or the query was cancelled.
        command,
        // The scheme listing is not JSON; `detail` is the JSON reader's own complaint.
        invalidJson,
        // The scheme listing is JSON of another shape.
        unexpectedFormat,
    };

    Kind kind = Kind::unexpectedFormat;
    std::optional<CommandRunnerError> commandError;
    QString detail;

    static XcodeProjectError command(CommandRunnerError error);
    static XcodeProjectError invalidJson(QString detail);
    static XcodeProjectError unexpectedFormat();

    bool isCancellation() const { return commandError && commandError->isCancellation(); }
    QString description() const;

    bool operator==(const XcodeProjectError &) const = default;
};
