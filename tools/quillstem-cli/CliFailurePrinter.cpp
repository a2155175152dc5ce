/*
 * Adds, under a failed operation's headline, the lines a person at a terminal needs. It reads two
 * facts from the record's stages: the first stage that failed, and whether the launch stage
 * succeeded. It passes these, with the record's message, to FailureExplanation::of. What comes
 * back is laid out either as an app's last lines and how the app ended, or as the lines that
 * broke.
 */
#include "CliFailurePrinter.h"

#include "Models/FailureExplanation.h"

#include <QStringList>

namespace CliFailurePrinter {

QString explanation(const QuillstemCommandOperationRecord &record)
{
    if (record.outcome != QuillstemCommandOutcome::failed)
        return {};
    // How far the operation got, from its stages: an app's end is told only for an app that
    // was launched.
    FailureExplanation::Reached reached;
    for (const QuillstemCommandStageResult &stage : record.stages) {
        const std::optional<RunnerOperationStage> word = parseRunnerOperationStage(stage.stage);
        // The first failed stage whose name parses is kept, and a later failed stage cannot
        // replace it. A failed stage whose name does not parse leaves the slot empty for the next
        // one.
        if (!reached.failedStage && stage.outcome == QLatin1String("failed"))
            reached.failedStage = word;
        if (word == RunnerOperationStage::launch)
            reached.launched = stage.outcome == QLatin1String("succeeded");
    }
    const std::optional<FailureExplanation> explained
            = FailureExplanation::of(record.message, reached);
    if (!explained)
        return {};

    QStringList lines;
    const QStringList explaining = explained->lines();
    // With an app, the line about how it ended always prints, even with no explaining lines.
    // Without an app and with no lines, the result is empty.
    if (explained->app) {
        if (!explaining.isEmpty())
            lines.append(QStringLiteral("The app's last lines:"));
        for (const QString &line : explaining)
            lines.append(QStringLiteral("  ") + line);
        lines.append(QStringLiteral("It ended with ") + AppEnd::endDescription(*explained->app)
                     + QLatin1Char('.'));
    } else if (!explaining.isEmpty()) {
        lines.append(QStringLiteral("What broke:"));
        for (const QString &line : explaining)
            lines.append(QStringLiteral("  ") + line);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace CliFailurePrinter
