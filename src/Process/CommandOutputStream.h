#pragma once

// Which pipe a chunk of live output came from.
enum class CommandOutputStream {
    standardOutput,
    standardError,
};
