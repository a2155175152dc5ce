#include "CliFailurePrinter.h"

#include "Models/FailureExplanation.h"

#include <QStringList>

namespace CliFailurePrinter {

QString explanation(const QuillstemCommandOperationRecord &record)
{
    if (record.outcome != QuillstemCommandOutcome::failed)
        return {};
    std::optional<RunnerOperationStage> failedStage;
    for (const QuillstemCommandStageResult &stage : record.stages) {
        if (stage.outcome == QLatin1String("failed")) {
            failedStage = parseRunnerOperationStage(stage.stage);
            break;
        }
    }
    const std::optional<FailureExplanation> explained
            = FailureExplanation::of(record.message, failedStage);
    if (!explained)
        return {};

    QStringList lines;
    const QStringList explaining = explained->lines();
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
