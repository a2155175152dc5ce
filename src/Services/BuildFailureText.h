#pragma once

#include "Services/HeadlinedFailure.h"

#include <QStringView>

#include <optional>

struct BuildServiceError;

// What a failed build says when its output went to the run log as it came: the first failure of
// the compiler, the linker or a build step (BuildFailure) as the headline, or the exit sentence
// when it names none.
struct BuildFailureText : HeadlinedFailure
{
    // For a build command that exited with a non-zero status after streaming its output; none for
    // every other failure, which keeps its own description. `buildLog` is what the build wrote to
    // the run log, the whole of it, where the headline is looked for. When the lines that explain
    // the headline lie before the output's kept end, they come first in it, then a line "…".
    static std::optional<BuildFailureText> make(const BuildServiceError &error,
                                                QStringView buildLog);

    bool operator==(const BuildFailureText &) const = default;
};
