#pragma once

#include "ExecutionTermination.h"
#include "Process/Command.h"

#include <QString>

#include <optional>

// A launch tool that did not confirm the launch it was asked for.
struct StreamingProcessSessionError
{
    enum class Kind {
        // The tool ended before printing `expectedOutput`; carries how it ended.
        exitedBeforeExpectedOutput,
        // The tool printed no `expectedOutput` before the deadline; it still runs.
        timedOutWaitingForExpectedOutput,
    };

    Kind kind = Kind::timedOutWaitingForExpectedOutput;
    Command command;
    QString expectedOutput;
    std::optional<ExecutionTermination> termination;

    static StreamingProcessSessionError exitedBeforeExpectedOutput(
            Command command, QString expectedOutput, ExecutionTermination termination);
    static StreamingProcessSessionError timedOutWaitingForExpectedOutput(Command command,
                                                                         QString expectedOutput);

    QString description() const;

    bool operator==(const StreamingProcessSessionError &) const = default;
};
