/*
 * Implements the run commands of the command service: starting a build or run, stopping whatever
 * runs, stopping one named operation, and reporting status. start, stop and stopOperation go
 * through the shared run coordinator in m_services, and each turns its answer into a success
 * response or a ServiceError. commandStatus merges the coordinator's live state with the
 * configuration store's selection and the operation store's history. commandCompletion flattens a
 * stored record into the one-line completion that status reports.
 */
#include "Models/ControlCharacters.h"
#include "Models/LineBreaks.h"
#include "QuillstemCommandService.h"
#include "Services/ConfigurationStore.h"
#include "Services/RunCoordinator.h"
#include "Services/RunnerOperationStore.h"

namespace {

// Builds the "busy" error from the coordinator's current status line, plus a hint naming the two
// commands that clear the state; start uses it both for its own early check and for the
// coordinator's busy refusal.
ServiceError busy(const RunnerActivity &activity)
{
    return ServiceError{QStringLiteral("busy"),
                        activity.statusMessage(),
                        {QStringLiteral("Run 'quillstem status' or 'quillstem stop' first.")}};
}

} // namespace

QuillstemCommandService::Result QuillstemCommandService::start(
        const QuillstemCommandRequest &request)
{
    // A request without an operation cannot choose between build and run, so it fails before the
    // coordinator or the configuration is touched.
    if (!request.operation)
        return std::unexpected(ServiceError::invalidArguments(
                QStringLiteral("The start command requires build or run.")));
    RunCoordinator &runCoordinator = *m_services.runCoordinator;
    // Checked first so that a busy runner is reported ahead of any configuration error; the
    // coordinator's start can still refuse with busy, which is handled below.
    if (runCoordinator.activity().isBusy())
        return std::unexpected(busy(runCoordinator.activity()));
    // Errors from resolving the configuration reference are passed on unchanged.
    const auto configuration = resolveConfiguration(request.configurationReference);
    if (!configuration)
        return std::unexpected(configuration.error());
    // Every operation other than build becomes a run workflow.
    const RunnerWorkflowKind kind = *request.operation == QuillstemRequestedOperation::build
            ? RunnerWorkflowKind::build
            : RunnerWorkflowKind::run;
    // Runs started by command never ask to confirm trust in the project.
    const auto operationID = runCoordinator.start(
            *configuration, kind, ExecutionMode::run, RunnerOperationOrigin::commandLine, true);
    // The two start errors this command knows get specific service errors; any other kind falls
    // out of the switch to the generic conversion.
    if (!operationID) {
        switch (operationID.error().kind) {
        case RunCoordinatorStartError::Kind::busy:
            return std::unexpected(busy(runCoordinator.activity()));
        case RunCoordinatorStartError::Kind::destinationUnavailable:
            return std::unexpected(
                    ServiceError::destinationUnavailable(operationID.error().destinationName));
        }
        return std::unexpected(ServiceError::from(operationID.error()));
    }
    // The configuration name has its control characters escaped before it goes into the message,
    // so for the wire word "run" and the name "App" the text is "Started run for App.".
    QuillstemCommandResponse response = QuillstemCommandResponse::success(
            request,
            QStringLiteral("Started ") + toWireText(*request.operation) + QStringLiteral(" for ")
                    + ControlCharacters::escaped(configuration->name) + QLatin1Char('.'));
    response.operationID = *operationID;
    response.configuration = commandConfiguration(*configuration);
    // Matches the true passed to start, so the caller can see that trust confirmation was skipped.
    response.trustConfirmationBypassed = true;
    return response;
}

QuillstemCommandResponse QuillstemCommandService::stop(const QuillstemCommandRequest &request)
{
    // Read before stopping, so the message tells whether there was anything to stop; stop itself
    // is called either way and this command never fails.
    const bool wasBusy = m_services.runCoordinator->activity().isBusy();
    m_services.runCoordinator->stop();
    QuillstemCommandResponse response = QuillstemCommandResponse::success(
            request,
            wasBusy ? QStringLiteral("Stop requested.")
                    : QStringLiteral("Quillstem was already idle."));
    // false asks for the full status, with the selected configuration and the last completion.
    response.status = commandStatus(false);
    return response;
}

QuillstemCommandService::Result QuillstemCommandService::stopOperation(
        const QuillstemCommandRequest &request)
{
    const auto record = operationRecord(request.operationID);
    if (!record)
        return std::unexpected(record.error());
    const std::optional<RunnerOperation> active = m_services.runCoordinator->activeOperation();
    // Refuses when the record already has an outcome, when nothing is active, or when the active
    // operation is a different one; the coordinator's stop takes no operation, so this check is
    // what ties the stop to the named operation.
    if (record->outcome || !active || active->id != record->operation.id)
        return std::unexpected(ServiceError{QStringLiteral("operation_not_active"),
                                            QStringLiteral("Operation ")
                                                    + Json::formatUuid(record->operation.id)
                                                    + QStringLiteral(" is not active."),
                                            {}});
    m_services.runCoordinator->stop();
    QuillstemCommandResponse response = QuillstemCommandResponse::success(
            request,
            QStringLiteral("Stop requested for ")
                    + ControlCharacters::escaped(record->operation.configurationName)
                    + QLatin1Char('.'));
    // The record is read again after stopping so the response shows it as it stands now; if the
    // store has no record, the response simply carries none.
    if (const std::optional<RunnerOperationRecord> after
        = m_services.operationStore->record(record->operation.id))
        response.operationRecord = commandOperationRecord(*after, true);
    return response;
}

// With activeOnly, only the activity, message, active operation, its configuration and the process
// identifier are filled.
QuillstemCommandStatus QuillstemCommandService::commandStatus(bool activeOnly) const
{
    const RunCoordinator &runCoordinator = *m_services.runCoordinator;
    const std::optional<RunnerOperationContext> context = runCoordinator.activeOperationContext();
    const std::optional<RunnerOperation> operation
            = context ? std::optional(context->operation) : std::nullopt;
    // The store's selected configuration, or null when none is selected.
    const RunnerConfiguration *active
            = m_services.configurationStore->snapshot().activeConfiguration();
    const std::optional<QUuid> activeID = active ? std::optional(active->id) : std::nullopt;
    const RunnerActivity activity = runCoordinator.activity();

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
    // A last completion is reported only while nothing runs. The coordinator's remembered
    // completion wins; the operation store is consulted only when the coordinator has none.
    if (!activeOnly && !context) {
        if (const std::optional<RunnerOperationCompletion> last = runCoordinator.lastCompletion()) {
            status.lastCompletion = QuillstemCommandCompletion::from(*last);
        } else {
            // After a restart only the history knows; its newest finished record alone counts.
            for (const RunnerOperationRecord &record : m_services.operationStore->records()) {
                if (record.outcome) {
                    status.lastCompletion = commandCompletion(record);
                    break;
                }
            }
        }
    }
    // Reported whether or not activeOnly is set.
    status.launchedProcessIdentifier = runCoordinator.launchedProcessIdentifier();
    return status;
}

QString QuillstemCommandService::statusMessage(const RunnerActivity &activity,
                                               const std::optional<RunnerOperation> &operation)
{
    // Only preparing for a build gets its own text; preparing a run, and every other activity,
    // keeps the activity's own status line.
    if (activity.kind() == RunnerActivity::Kind::preparing && operation
        && operation->kind == RunnerWorkflowKind::build)
        return QStringLiteral("Preparing to build");
    return activity.statusMessage();
}

std::optional<QuillstemCommandCompletion> QuillstemCommandService::commandCompletion(
        const RunnerOperationRecord &record)
{
    // A record that is unfinished (no outcome) or has no completion time yields no completion.
    if (!record.outcome || !record.completedAt)
        return std::nullopt;
    QuillstemCommandCompletion completion
            = QuillstemCommandCompletion::from(RunnerOperationCompletion{
                    record.operation, *record.outcome, record.message, *record.completedAt});
    // A message of several lines (a build's whole failure) is one line in a status.
    const QStringList lines = LineBreaks::nonEmptyLines(record.message);
    // When the message has no non-empty line, the message set by from is kept as it is.
    if (!lines.isEmpty())
        completion.message = lines.first();
    return completion;
}
