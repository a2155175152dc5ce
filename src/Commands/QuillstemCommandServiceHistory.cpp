/*
 * Answers the operation-history commands: listing operations, showing one with its log summary,
 * reading a chunk of a retained log, and looking up a record. operationRecord is the shared
 * lookup. It fails with an invalid-arguments error when no ID is given and with
 * operation_not_found otherwise, adding up to five records from the store as suggestions.
 * showOperation and readLog suspend on the log store, and after each wait they check that the
 * service still exists before touching it again.
 */
#include "Commands/RunLogQueries.h"
#include "Models/ControlCharacters.h"
#include "QuillstemCommandService.h"
#include "Services/RunLogStore.h"
#include "Services/RunnerOperationStore.h"

#include <QPointer>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace {

// Used when the request names no limit.
constexpr qint64 defaultOperationLimit = 20;

QString operationNotFoundMessage(const QUuid &id)
{
    return QStringLiteral("No Quillstem operation matches '") + Json::formatUuid(id)
            + QStringLiteral("'.");
}

} // namespace

QuillstemCommandResponse QuillstemCommandService::listOperations(
        const QuillstemCommandRequest &request) const
{
    // The limit is clamped into range: a requested 0 or a negative value becomes 1, and anything
    // above RunnerOperationStore::maximumRecordCount becomes that count.
    const qint64 limit = std::clamp<qint64>(request.operationLimit.value_or(defaultOperationLimit),
                                            1,
                                            RunnerOperationStore::maximumRecordCount);
    QList<QuillstemCommandOperationRecord> operations;
    // QList::first(n) needs n no greater than the size, so the limit is cut to the record count;
    // with 20 asked and 3 stored, the 3 leading records are returned.
    for (const RunnerOperationRecord &record : m_services.operationStore->records().first(
                 std::min<qsizetype>(limit, m_services.operationStore->records().size())))
        operations.append(commandOperationRecord(record, false));
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.operations = std::move(operations);
    return response;
}

QCoro::Task<QuillstemCommandService::Result> QuillstemCommandService::showOperation(
        QuillstemCommandRequest request)
{
    const auto record = operationRecord(request.operationID);
    if (!record)
        co_return std::unexpected(record.error());
    std::optional<QuillstemCommandLogSummary> summary;
    // Only a record with an outcome gets a log summary; one without an outcome is shown without
    // any.
    if (record->outcome) {
        const QPointer<QuillstemCommandService> self(this);
        summary = co_await RunLogQueries::logSummary(m_services.logStore, record->operation.id);
        if (!self)
            co_return std::unexpected(ServiceError::appUnavailable());
    }
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.operationRecord = QuillstemCommandOperationRecord::from(*record, std::move(summary));
    co_return response;
}

QCoro::Task<QuillstemCommandService::Result> QuillstemCommandService::readLog(
        QuillstemCommandRequest request)
{
    const QPointer<QuillstemCommandService> self(this);
    RunLogQueries::ChunkRequest chunk;
    // An unknown stage name is refused before anything is read, and every valid stage word is
    // offered as a suggestion.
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
    if (request.logOperationID) {
        const QUuid &id = *request.logOperationID;
        // This is a plain lookup, so unlike operationRecord its not-found error lists no records
        // as suggestions.
        if (!m_services.operationStore->record(id))
            co_return std::unexpected(ServiceError{
                    QStringLiteral("operation_not_found"), operationNotFoundMessage(id), {}});
        QFuture<bool> retained = m_services.logStore->retainedLogExists(id);
        const bool exists = co_await retained;
        if (!self)
            co_return std::unexpected(ServiceError::appUnavailable());
        // An operation that exists but whose log was not retained is refused with log_not_found.
        if (!exists)
            co_return std::unexpected(
                    ServiceError{QStringLiteral("log_not_found"),
                                 QStringLiteral("No retained log is available for operation ")
                                         + Json::formatUuid(id) + QLatin1Char('.'),
                                 {}});
    }
    // Offset defaults to 0, and the errors-only and summary-only switches default to off;
    // generation and tail count pass on as optional values.
    chunk.offset = request.logOffset.value_or(0);
    chunk.generation = request.logGeneration;
    chunk.operationID = request.logOperationID;
    chunk.tailLineCount = request.logTailLineCount;
    chunk.errorsOnly = request.logErrorsOnly.value_or(false);
    chunk.summaryOnly = request.logSummaryOnly.value_or(false);
    QuillstemCommandLogChunk log = co_await RunLogQueries::logChunk(m_services.logStore, chunk);
    if (!self)
        co_return std::unexpected(ServiceError::appUnavailable());
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.log = std::move(log);
    co_return response;
}

std::expected<RunnerOperationRecord, ServiceError> QuillstemCommandService::operationRecord(
        const std::optional<QUuid> &id) const
{
    // No ID at all is an argument error, kept apart from an ID that matches nothing.
    if (!id)
        return std::unexpected(
                ServiceError::invalidArguments(QStringLiteral("An operation UUID is required.")));
    if (std::optional<RunnerOperationRecord> record = m_services.operationStore->record(*id))
        return *std::move(record);
    QStringList newest;
    for (const RunnerOperationRecord &record : m_services.operationStore->records()) {
        // Checking at the top of the loop caps the suggestions at five entries, each of the form
        // "uuid name [state]".
        if (newest.size() == 5)
            break;
        newest.append(Json::formatUuid(record.operation.id) + QLatin1Char(' ')
                      + ControlCharacters::escaped(record.configuration.name) + QStringLiteral(" [")
                      + toWireText(record.state) + QLatin1Char(']'));
    }
    return std::unexpected(ServiceError{
            QStringLiteral("operation_not_found"), operationNotFoundMessage(*id), newest});
}

QuillstemCommandOperationRecord QuillstemCommandService::commandOperationRecord(
        const RunnerOperationRecord &record, bool includesLogSummary) const
{
    std::optional<QuillstemCommandLogSummary> summary;
    // The summary is added only when asked for and when the record has an outcome. It comes from a
    // synchronous lookup on the log store, unlike the awaited query in showOperation.
    if (includesLogSummary && record.outcome)
        summary = RunLogQueries::knownLogSummary(*m_services.logStore, record.operation.id);
    return QuillstemCommandOperationRecord::from(record, std::move(summary));
}
