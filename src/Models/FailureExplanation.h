#pragma once

#include "Models/AppEnd.h"
#include "Models/BuildFailure.h"
#include "Models/RunnerOperationEnumerations.h"
#include "Models/RunnerOperationRecord.h"

#include <QStringList>
#include <QStringView>

#include <optional>

// What a failed operation's record explains beyond its first line. A failure whose output went
// to the run log is recorded as its headline, an empty line and the end of that output; the
// lines that explain the headline are found again there, so that every reader of the record (the
// diagnosis, the command-line tool) tells the same story without reading the log.
struct FailureExplanation
{
    // For a failed build: the failure its headline names.
    std::optional<BuildFailure> build;
    // For a failed launch or run: how the launched app ended, and its last lines.
    std::optional<AppEnd::Ending> app;
    QStringList appLines;

    static constexpr qsizetype appLineCount = 10;

    // How far the operation got, as its record's stages tell it.
    struct Reached
    {
        // The first stage that failed.
        std::optional<RunnerOperationStage> failedStage;
        // The launch stage succeeded: what failed after it is the launched app's end.
        bool launched = false;

        static Reached of(const RunnerOperationRecord &record);
    };

    // None when the message is not a headline over the end of an output, or when what its
    // headline names is not in that end. An app's end is told only for an operation that
    // launched its app and then failed while it ran: a launch tool's own failure ("xcrun exited
    // with status 1.") reads like one, and is none.
    static std::optional<FailureExplanation> of(QStringView message, Reached reached);

    // The kind of failure in a few words ("the linker could not find symbols"); none for an
    // error its headline tells whole.
    std::optional<QString> kindPhrase() const;
    // The lines that explain the headline: the build failure's block, or the app's last lines.
    QStringList lines() const;
};
