/*
 * Answers the run commands of the command protocol by turning each request into a call on the
 * shared run coordinator and each refusal into a ServiceError. "start" checks that the coordinator
 * is idle, resolves the configuration, starts it and then checks the operation store's last write.
 * "stop" stops whatever is active, while "stopOperation" first checks that the named record has no
 * outcome and is the coordinator's active operation. Responses are filled from the context's
 * helpers for status, configuration and operation records.
 */
#include "RunCommandHandler.h"

#include "Models/ControlCharacters.h"
#include "Models/JsonTextForms.h"
#include "Services/RunCoordinator.h"
#include "Services/RunnerOperationStore.h"

namespace {

// The refusal shared by both busy paths of start, carrying the coordinator's own status message
// and a hint to check status or stop first.
ServiceError busy(const RunnerActivity &activity)
{
    return ServiceError{QStringLiteral("busy"),
                        activity.statusMessage(),
                        {QStringLiteral("Run 'quillstem status' or 'quillstem stop' first.")}};
}

} // namespace

RunCommandHandler::RunCommandHandler(CommandHandlerContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
{ }

QuillstemCommandGroup RunCommandHandler::group() const
{
    return QuillstemCommandGroup::runs;
}

QCoro::Task<RunCommandHandler::Result> RunCommandHandler::handle(
        QuillstemCommandRequest request,
        // A run outlives the client that started or stopped it: it is the user's as well.
        std::stop_token /*callerLeft*/)
{
    // Only the three run commands are handled here; any other command gets the unknown-command
    // error.
    switch (request.command) {
    case QuillstemCommandName::start:
        co_return start(request);
    case QuillstemCommandName::stop:
        co_return stop(request);
    case QuillstemCommandName::stopOperation:
        co_return stopOperation(request);
    default:
        break;
    }
    co_return std::unexpected(unknownCommand());
}

RunCommandHandler::Result RunCommandHandler::start(const QuillstemCommandRequest &request)
{
    if (!request.operation)
        return std::unexpected(ServiceError::invalidArguments(
                QStringLiteral("The start command requires build or run.")));
    RunCoordinator &runCoordinator = *m_context.runCoordinator;
    // Checked before the configuration is resolved, so a busy coordinator answers "busy" even for
    // a reference that would not resolve; the start call below can still refuse as busy, and is
    // answered the same way.
    if (runCoordinator.activity().isBusy())
        return std::unexpected(busy(runCoordinator.activity()));
    const auto configuration = m_context.resolveConfiguration(request.configurationReference);
    if (!configuration)
        return std::unexpected(configuration.error());
    const RunnerWorkflowKind kind = *request.operation == QuillstemRequestedOperation::build
            ? RunnerWorkflowKind::build
            : RunnerWorkflowKind::run;
    // Runs started by command never ask to confirm trust in the project.
    const auto operationID = runCoordinator.start(
            *configuration, kind, ExecutionMode::run, RunnerOperationOrigin::commandLine, true);
    if (!operationID) {
        // Busy and an unavailable destination get their own errors, the latter naming the
        // destination.
        switch (operationID.error().kind) {
        case RunCoordinatorStartError::Kind::busy:
            return std::unexpected(busy(runCoordinator.activity()));
        case RunCoordinatorStartError::Kind::destinationUnavailable:
            return std::unexpected(
                    ServiceError::destinationUnavailable(operationID.error().destinationName));
        }
        // Any other start error kind leaves the switch and is turned into a service error by
        // ServiceError::from.
        return std::unexpected(ServiceError::from(operationID.error()));
    }
    const QString started = QStringLiteral("Started ") + toWireText(*request.operation)
            + QStringLiteral(" for ") + ControlCharacters::escaped(configuration->name);
    // The history is written before the answer leaves; when it could not be, the answer says
    // so, as a client told only "started" would look for the operation in vain after a crash.
    // The operation goes on, and its record is written with its next change.
    if (const std::optional<PrivateFiles::WriteError> failure
        = m_context.operationStore->lastWriteError()) {
        ServiceError unwritten = ServiceError::unwrittenChange(*failure);
        // For example "Started build for App (<uuid>), but it is not on disk yet. " followed by
        // the write error's own message, so the client still learns the operation's ID.
        unwritten.message = started + QStringLiteral(" (") + Json::formatUuid(*operationID)
                + QStringLiteral("), but it is not on disk yet. ") + unwritten.message;
        return std::unexpected(unwritten);
    }
    QuillstemCommandResponse response
            = QuillstemCommandResponse::success(request, started + QLatin1Char('.'));
    response.operationID = *operationID;
    response.configuration = m_context.commandConfiguration(*configuration);
    response.trustConfirmationBypassed = true;
    return response;
}

QuillstemCommandResponse RunCommandHandler::stop(const QuillstemCommandRequest &request)
{
    // Read before stop() so the message tells whether anything was running when the request
    // arrived.
    const bool wasBusy = m_context.runCoordinator->activity().isBusy();
    m_context.runCoordinator->stop();
    QuillstemCommandResponse response = QuillstemCommandResponse::success(
            request,
            wasBusy ? QStringLiteral("Stop requested.")
                    : QStringLiteral("Quillstem was already idle."));
    response.status = m_context.commandStatus(false);
    return response;
}

RunCommandHandler::Result RunCommandHandler::stopOperation(const QuillstemCommandRequest &request)
{
    const auto record = m_context.operationRecord(request.operationID);
    if (!record)
        return std::unexpected(record.error());
    const std::optional<RunnerOperation> active = m_context.runCoordinator->activeOperation();
    // A finished record, an idle coordinator, or a different active operation are all refused;
    // stop() below halts whatever is active, so this check is what confines it to the named
    // operation.
    if (record->outcome || !active || active->id != record->operation.id)
        return std::unexpected(ServiceError{QStringLiteral("operation_not_active"),
                                            QStringLiteral("Operation ")
                                                    + Json::formatUuid(record->operation.id)
                                                    + QStringLiteral(" is not active."),
                                            {}});
    m_context.runCoordinator->stop();
    QuillstemCommandResponse response = QuillstemCommandResponse::success(
            request,
            QStringLiteral("Stop requested for ")
                    + ControlCharacters::escaped(record->operation.configurationName)
                    + QLatin1Char('.'));
    // The record is read again after the stop request so the response shows its state from then
    // on; when the store has none, the response carries no record.
    if (const std::optional<RunnerOperationRecord> after
        = m_context.operationStore->record(record->operation.id))
        response.operationRecord = m_context.commandOperationRecord(*after, true);
    return response;
}
