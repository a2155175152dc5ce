/*
 * Implements the shared lookups of CommandHandlerContext by reading the configuration store, the
 * run coordinator, the operation history and the log store at the moment of each call and turning
 * what they hold into wire records. commandStatus combines the coordinator's activity and
 * operation context with the store's active configuration. When the coordinator knows no last
 * completion, it falls back to the history. operationRecord looks a UUID up in the history and, on
 * a miss, attaches a few records as hints.
 */
#include "CommandHandlerContext.h"

#include "Commands/RunLogQueries.h"
#include "Commands/SelectionResolvers.h"
#include "Models/ControlCharacters.h"
#include "Models/JsonTextForms.h"
#include "Models/LineBreaks.h"
#include "Models/StandardizedPath.h"
#include "Services/ConfigurationStore.h"
#include "Services/RunCoordinator.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"

#include <QDir>

namespace {

// The status line of an activity; a preparing build says "Preparing to build".
QString statusMessage(const RunnerActivity &activity,
                      const std::optional<RunnerOperation> &operation)
{
    // Only a preparing activity whose operation is a build gets its own line; a preparing run, or
    // an activity with no operation, keeps the activity's own message.
    if (activity.kind() == RunnerActivity::Kind::preparing && operation
        && operation->kind == RunnerWorkflowKind::build)
        return QStringLiteral("Preparing to build");
    return activity.statusMessage();
}

// A finished history record as a completion carrying the first non-empty line of its message;
// none without an outcome or a completion date.
std::optional<QuillstemCommandCompletion> commandCompletion(const RunnerOperationRecord &record)
{
    // A record without an outcome or without a completion date gives no completion.
    if (!record.outcome || !record.completedAt)
        return std::nullopt;
    // The completion first carries the full message; below, it is replaced by the first non-empty
    // line, so "\n\nerror: x\nmore" becomes "error: x", while a blank-only message keeps what
    // from() put there.
    QuillstemCommandCompletion completion
            = QuillstemCommandCompletion::from(RunnerOperationCompletion{
                    record.operation, *record.outcome, record.message, *record.completedAt});
    // A message of several lines (a build's whole failure) is one line in a status.
    const QStringList lines = LineBreaks::nonEmptyLines(record.message);
    if (!lines.isEmpty())
        completion.message = lines.first();
    return completion;
}

} // namespace

std::expected<RunnerConfiguration, ServiceError> CommandHandlerContext::resolveConfiguration(
        const std::optional<QString> &reference) const
{
    // A fresh snapshot is read on each call, so a reference resolved after a wait sees the
    // configurations as they are now.
    return SelectionResolvers::resolveConfiguration(reference, configurationStore->snapshot());
}

QuillstemCommandConfiguration CommandHandlerContext::commandConfiguration(
        const RunnerConfiguration &configuration) const
{
    // With no active configuration, nullopt is passed as the active id.
    const std::optional<RunnerConfiguration> active = configurationStore->activeConfiguration();
    return QuillstemCommandConfiguration::from(configuration,
                                               active ? std::optional(active->id) : std::nullopt);
}

QuillstemCommandStatus CommandHandlerContext::commandStatus(bool activeOnly) const
{
    // The context is read once and drives the message, the operation fields and the choices below,
    // so they agree within one status.
    const std::optional<RunnerOperationContext> context = runCoordinator->activeOperationContext();
    const std::optional<RunnerOperation> operation
            = context ? std::optional(context->operation) : std::nullopt;
    const RunnerConfiguration *active = configurationStore->snapshot().activeConfiguration();
    const std::optional<QUuid> activeID = active ? std::optional(active->id) : std::nullopt;
    const RunnerActivity activity = runCoordinator->activity();

    QuillstemCommandStatus status;
    status.activity = toWireText(activity.kind());
    status.message = statusMessage(activity, operation);
    if (context) {
        status.activeOperation = QuillstemCommandOperation::from(context->operation);
        status.operationConfiguration
                = QuillstemCommandConfiguration::from(context->configuration, activeID);
    }
    // The configuration that runs is reported once, as the operation's.
    if (!activeOnly && active && !(context && context->configuration.id == active->id))
        status.selectedConfiguration = QuillstemCommandConfiguration::from(*active, activeID);
    // A last completion is reported only when nothing runs and more than the active part was asked
    // for; with a build running it stays empty even if an earlier run finished.
    if (!activeOnly && !context) {
        if (const std::optional<RunnerOperationCompletion> last
            = runCoordinator->lastCompletion()) {
            status.lastCompletion = QuillstemCommandCompletion::from(*last);
        } else {
            // After a restart only the history knows; its newest finished record alone counts.
            for (const RunnerOperationRecord &record : operationStore->records()) {
                // Records without an outcome are skipped. The loop stops at the first finished one
                // even when its missing completion date yields no completion.
                if (record.outcome) {
                    status.lastCompletion = commandCompletion(record);
                    break;
                }
            }
        }
    }
    status.launchedProcessIdentifier = runCoordinator->launchedProcessIdentifier();
    return status;
}

std::expected<RunnerOperationRecord, ServiceError> CommandHandlerContext::operationRecord(
        const std::optional<QUuid> &id) const
{
    // A missing id is refused as invalid arguments before the history is read.
    if (!id)
        return std::unexpected(
                ServiceError::invalidArguments(QStringLiteral("An operation UUID is required.")));
    if (std::optional<RunnerOperationRecord> record = operationStore->record(*id))
        return *std::move(record);
    // On a miss, at most five records in the history's order become hints, each "<uuid> <escaped
    // name> [<state>]". A history of 12 gives 5, an empty one gives an empty list.
    QStringList newest;
    for (const RunnerOperationRecord &record : operationStore->records()) {
        if (newest.size() == 5)
            break;
        newest.append(Json::formatUuid(record.operation.id) + QLatin1Char(' ')
                      + ControlCharacters::escaped(record.configuration.name) + QStringLiteral(" [")
                      + toWireText(record.state) + QLatin1Char(']'));
    }
    return std::unexpected(ServiceError{
            QStringLiteral("operation_not_found"), operationNotFoundMessage(*id), newest});
}

QuillstemCommandOperationRecord CommandHandlerContext::commandOperationRecord(
        const RunnerOperationRecord &record, bool includesLogSummary) const
{
    std::optional<QuillstemCommandLogSummary> summary;
    // A summary is looked up only when asked for and the record has an outcome.
    if (includesLogSummary && record.outcome)
        summary = RunLogQueries::knownLogSummary(*logStore, record.operation.id);
    return QuillstemCommandOperationRecord::from(record, std::move(summary));
}

QString CommandHandlerContext::operationNotFoundMessage(const QUuid &id)
{
    return QStringLiteral("No Quillstem operation matches '") + Json::formatUuid(id)
            + QStringLiteral("'.");
}

// With current directory /work, "App/App.xcodeproj" becomes /work/App/App.xcodeproj before
// standardizing; an absolute path is kept as given.
QUrl CommandHandlerContext::projectLocation(const QString &projectPath)
{
    // Taken as written: no trimming and no tilde, but a relative path counts from here.
    return QUrl::fromLocalFile(StandardizedPath::of(QDir::current().absoluteFilePath(projectPath)));
}
