#pragma once

#include "Models/JsonDecodingError.h"
#include "Process/CommandRunnerError.h"

#include <QString>

#include <optional>

// Why a simulator listing produced no catalog. No partial catalog is ever handed out.
struct SimulatorCatalogError
{
    enum class Kind {
        // simctl could not run, was cancelled, or exited with a status other than zero; the
        // runner's error says which and carries the result.
        command,
        // simctl printed something that is not a listing: not JSON, or a listed key of the
        // wrong type.
        undecodableOutput,
    };

    Kind kind = Kind::command;
    std::optional<CommandRunnerError> commandError;
    std::optional<JsonDecodingError> decodingError;

    static SimulatorCatalogError command(CommandRunnerError error);
    static SimulatorCatalogError undecodableOutput(JsonDecodingError error);

    // Callers treat a cancelled listing as no failure.
    bool isCancellation() const;
    // The underlying error's own text.
    QString description() const;

    bool operator==(const SimulatorCatalogError &) const = default;
};
