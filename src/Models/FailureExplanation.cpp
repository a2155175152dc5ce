#include "FailureExplanation.h"

#include "Models/BuildFailureScanner.h"
#include "Models/LineBreaks.h"

FailureExplanation::Reached FailureExplanation::Reached::of(const RunnerOperationRecord &record)
{
    Reached reached;
    for (const RunnerOperationStageResult &stage : record.stages) {
        if (!reached.failedStage && stage.outcome == RunnerOperationStageOutcome::failed)
            reached.failedStage = stage.stage;
        if (stage.stage == RunnerOperationStage::launch)
            reached.launched = stage.outcome == RunnerOperationStageOutcome::succeeded;
    }
    return reached;
}

std::optional<FailureExplanation> FailureExplanation::of(QStringView message, Reached reached)
{
    const std::optional<RunnerOperationStage> failedStage = reached.failedStage;
    if (!failedStage)
        return std::nullopt;
    const qsizetype gap = message.indexOf(u"\n\n");
    const QStringView headline = gap < 0 ? message : message.first(gap);
    const QStringView tail = gap < 0 ? QStringView() : message.sliced(gap + 2);
    if (headline.isEmpty() || LineBreaks::nonEmptyLines(headline).size() != 1)
        return std::nullopt;

    FailureExplanation explanation;
    switch (*failedStage) {
    case RunnerOperationStage::build:
        explanation.build = BuildFailureScanner::withHeadline(tail, headline);
        if (!explanation.build)
            return std::nullopt;
        return explanation;
    case RunnerOperationStage::runtime: {
        // Decided by what the run reached, not by the headline's wording: only then is the
        // headline read for how the app ended.
        if (!reached.launched)
            return std::nullopt;
        explanation.app = AppEnd::parse(headline);
        if (!explanation.app)
            return std::nullopt;
        // The app's lines are one paragraph: a note that follows them (that the log was not
        // saved, say) comes after an empty line, and is none of the app's.
        const qsizetype noteGap = tail.indexOf(u"\n\n");
        QStringList lines = LineBreaks::nonEmptyLines(noteGap < 0 ? tail : tail.first(noteGap));
        // The mark of a cut end says nothing the app wrote.
        if (!lines.isEmpty() && lines.constFirst() == QStringLiteral("\u2026"))
            lines.removeFirst();
        explanation.appLines = lines.mid(qMax<qsizetype>(0, lines.size() - appLineCount));
        return explanation;
    }
    case RunnerOperationStage::preparing:
    case RunnerOperationStage::install:
    case RunnerOperationStage::launch:
        break;
    }
    return std::nullopt;
}

std::optional<QString> FailureExplanation::kindPhrase() const
{
    if (app)
        return QStringLiteral("the app crashed");
    if (!build)
        return std::nullopt;
    switch (build->kind) {
    case BuildFailure::Kind::buildStep:
        return QStringLiteral("a build step failed");
    case BuildFailure::Kind::compilerCrash:
        return QStringLiteral("the compiler crashed");
    case BuildFailure::Kind::missingSymbol:
        return QStringLiteral("the linker could not find symbols");
    case BuildFailure::Kind::duplicateSymbol:
        return QStringLiteral("the linker found duplicate symbols");
    case BuildFailure::Kind::signing:
        return QStringLiteral("signing needs a development team or profile");
    case BuildFailure::Kind::error:
        break;
    }
    return std::nullopt;
}

QStringList FailureExplanation::lines() const
{
    if (build)
        return build->block;
    return appLines;
}
