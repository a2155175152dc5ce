/*
 * Answers the history commands from the operation store and the run log store. It lists recent
 * records, shows one record with its log summary, reads a chunk of a log and diagnoses a record.
 * Only the log store's reads suspend, and each is followed by a QPointer check. Nothing here stops
 * when the caller leaves. diagnoseOperation picks its likely cause from the record's outcome,
 * message and first failed stage, testing them in a fixed order.
 */
#include "HistoryCommandHandler.h"

#include "Commands/RunLogQueries.h"
#include "Models/ControlCharacters.h"
#include "Models/FailureExplanation.h"
#include "Models/JsonTextForms.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"

#include <QPointer>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace {

// Used when the request gives no limit.
constexpr qint64 defaultOperationLimit = 20;

std::optional<QString> kindPhrase(const RunnerOperationRecord &record)
{
    // Gives no value when FailureExplanation recognises nothing in the record's message, and the
    // callers then fall back to wording without a kind.
    const std::optional<FailureExplanation> explained
            = FailureExplanation::of(record.message, FailureExplanation::Reached::of(record));
    return explained ? explained->kindPhrase() : std::nullopt;
}

} // namespace

HistoryCommandHandler::HistoryCommandHandler(CommandHandlerContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
{ }

QuillstemCommandGroup HistoryCommandHandler::group() const
{
    return QuillstemCommandGroup::history;
}

QCoro::Task<HistoryCommandHandler::Result> HistoryCommandHandler::handle(
        QuillstemCommandRequest request, std::stop_token /*callerLeft: only files are read*/)
{
    switch (request.command) {
    case QuillstemCommandName::listOperations:
        co_return listOperations(request);
    case QuillstemCommandName::showOperation:
        co_return co_await showOperation(request);
    case QuillstemCommandName::readLog:
        co_return co_await readLog(request);
    case QuillstemCommandName::diagnoseOperation:
        co_return diagnoseOperation(request);
    default:
        break;
    }
    co_return std::unexpected(unknownCommand());
}

QuillstemCommandResponse HistoryCommandHandler::listOperations(
        const QuillstemCommandRequest &request) const
{
    // The limit is clamped to at least one and at most the store's maximum, then cut to the number
    // of records held, so first() never asks for more than exist. For example, 0 lists one record,
    // and 50 with only 12 stored lists those 12.
    const qint64 limit = std::clamp<qint64>(request.operationLimit.value_or(defaultOperationLimit),
                                            1,
                                            RunnerOperationStore::maximumRecordCount);
    QList<QuillstemCommandOperationRecord> operations;
    for (const RunnerOperationRecord &record : m_context.operationStore->records().first(
                 std::min<qsizetype>(limit, m_context.operationStore->records().size())))
        operations.append(m_context.commandOperationRecord(record, false));
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.operations = std::move(operations);
    return response;
}

QCoro::Task<HistoryCommandHandler::Result> HistoryCommandHandler::showOperation(
        QuillstemCommandRequest request)
{
    const auto record = m_context.operationRecord(request.operationID);
    if (!record)
        co_return std::unexpected(record.error());
    std::optional<QuillstemCommandLogSummary> summary;
    // Only a record with an outcome gets a log summary; an unfinished one is shown without it.
    if (record->outcome) {
        const QPointer<HistoryCommandHandler> self(this);
        summary = co_await RunLogQueries::logSummary(m_context.logStore, record->operation.id);
        if (!self)
            co_return std::unexpected(ServiceError::appUnavailable());
    }
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.operationRecord = QuillstemCommandOperationRecord::from(*record, std::move(summary));
    co_return response;
}

QCoro::Task<HistoryCommandHandler::Result> HistoryCommandHandler::readLog(
        QuillstemCommandRequest request)
{
    const QPointer<HistoryCommandHandler> self(this);
    RunLogQueries::ChunkRequest chunk;
    // An unknown stage is refused, and the error's third field lists the wire text of every stage
    // as the accepted words.
    if (request.logStage) {
        chunk.stage = parseRunnerOperationStage(*request.logStage);
        if (!chunk.stage) {
            QStringList words;
            for (RunnerOperationStage stage : allRunnerOperationStages())
                words.append(toWireText(stage));
            co_return std::unexpected(ServiceError{
                    QStringLiteral("invalid_log_stage"),
                    QStringLiteral("Unknown log stage '")
                            + ControlCharacters::escaped(*request.logStage) + QStringLiteral("'."),
                    words});
        }
    }
    // With an operation ID, the record must exist first and then its retained log is checked. A
    // missing log gives log_not_found, and any other read error gives commandFailed.
    if (request.logOperationID) {
        const QUuid &id = *request.logOperationID;
        if (!m_context.operationStore->record(id))
            co_return std::unexpected(
                    ServiceError{QStringLiteral("operation_not_found"),
                                 CommandHandlerContext::operationNotFoundMessage(id),
                                 {}});
        QFuture<std::expected<void, OwnFiles::ReadError>> checking
                = m_context.logStore->checkRetainedLog(id);
        const std::expected<void, OwnFiles::ReadError> readable = co_await checking;
        if (!self)
            co_return std::unexpected(ServiceError::appUnavailable());
        if (!readable && readable.error().kind == OwnFiles::ReadError::Kind::missing)
            co_return std::unexpected(
                    ServiceError{QStringLiteral("log_not_found"),
                                 QStringLiteral("No retained log is available for operation ")
                                         + Json::formatUuid(id) + QLatin1Char('.'),
                                 {}});
        // Served as an empty log, it would read as a build that printed nothing.
        if (!readable)
            co_return std::unexpected(ServiceError::commandFailed(
                    QStringLiteral("The log of operation ") + Json::formatUuid(id)
                    + QStringLiteral(" cannot be read: ") + readable.error().description()));
    }
    // Offset defaults to 0, and the error and summary filters default to off. Generation,
    // operation ID and tail count are passed on as given, present or not.
    chunk.offset = request.logOffset.value_or(0);
    chunk.generation = request.logGeneration;
    chunk.operationID = request.logOperationID;
    chunk.tailLineCount = request.logTailLineCount;
    chunk.errorsOnly = request.logErrorsOnly.value_or(false);
    chunk.summaryOnly = request.logSummaryOnly.value_or(false);
    // The chunk query has no error result; whatever it returns is the log answered.
    QuillstemCommandLogChunk log = co_await RunLogQueries::logChunk(m_context.logStore, chunk);
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.log = std::move(log);
    co_return response;
}

HistoryCommandHandler::Result HistoryCommandHandler::diagnoseOperation(
        const QuillstemCommandRequest &request) const
{
    const auto record = m_context.operationRecord(request.operationID);
    if (!record)
        return std::unexpected(record.error());
    const QString id = Json::formatUuid(record->operation.id);
    QuillstemCommandDiagnosis diagnosis;
    diagnosis.operationID = record->operation.id;
    // The summary is the escaped configuration name, a colon, the state's wire text, an em dash
    // and the record's message as stored.
    diagnosis.summary = ControlCharacters::escaped(record->configuration.name)
            + QStringLiteral(": ") + toWireText(record->state) + QStringLiteral(" \u2014 ")
            + record->message;
    std::optional<RunnerOperationStage> failedStage;
    // Only the first failed stage counts, and its termination status is the one reported.
    for (const RunnerOperationStageResult &stage : record->stages) {
        if (stage.outcome == RunnerOperationStageOutcome::failed) {
            failedStage = stage.stage;
            diagnosis.failedStage = toWireText(stage.stage);
            diagnosis.terminationStatus = stage.terminationStatus;
            break;
        }
    }
    // Lowercased, so the phrase tests below ignore case.
    const QString message = record->message.toLower();
    // The order of tests decides the cause. A message containing both "timed out" and "launch"
    // gets the launch explanation even when the build stage failed, because that test comes before
    // the stage test.
    if (record->outcome == RunnerOperationOutcome::succeeded) {
        // Nothing to explain.
    } else if (message.contains(QLatin1String("timed out"))
               && message.contains(QLatin1String("launch"))) {
        diagnosis.likelyCause = QStringLiteral("The app launch did not produce the confirmation "
                                               "Quillstem expected before its timeout.");
        diagnosis.suggestions
                = {QStringLiteral("Inspect the launch-stage log with 'quillstem logs --operation ")
                   + id + QStringLiteral(" --stage launch'.")};
    } else if (failedStage == RunnerOperationStage::build) {
        // The kind, where the record's end of the output shows it.
        const std::optional<QString> kind = kindPhrase(*record);
        diagnosis.likelyCause = kind
                ? QStringLiteral("Xcode reported a build failure: ") + *kind + QLatin1Char('.')
                : QStringLiteral("Xcode reported a build failure.");
        diagnosis.suggestions = {QStringLiteral("Run 'quillstem logs --operation ") + id
                                 + QStringLiteral(" --errors'.")};
    } else if (!record->outcome) {
        diagnosis.suggestions
                = {QStringLiteral("Wait for a milestone with 'quillstem operation wait ") + id
                   + QStringLiteral(" --until exited'.")};
    } else if (record->outcome == RunnerOperationOutcome::failed) {
        const std::optional<QString> kind = kindPhrase(*record);
        // A recognised kind is put before the message, giving "The run failed: <kind>. <message>";
        // otherwise the message alone is the cause.
        diagnosis.likelyCause = kind ? QStringLiteral("The run failed: ") + *kind
                        + QStringLiteral(". ") + record->message
                                     : record->message;
        diagnosis.suggestions
                = {QStringLiteral("Inspect retained logs with 'quillstem logs --operation ") + id
                   + QStringLiteral(" --tail 100'.")};
    } else {
        // Reached by any outcome other than succeeded or failed that none of the earlier tests
        // matched.
        diagnosis.likelyCause = QStringLiteral("The operation was stopped before completion.");
    }
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.diagnosis = std::move(diagnosis);
    return response;
}
