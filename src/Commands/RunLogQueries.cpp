#include "RunLogQueries.h"

#include "Platform/MappedFile.h"
#include "Services/RunLogFilters.h"
#include "Services/RunLogLines.h"
#include "Services/RunLogStore.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace RunLogQueries {

namespace {

RunLogFilters filtersOf(const ChunkRequest &request)
{
    return RunLogFilters{request.stage, request.errorsOnly};
}

// The tail, then the summary or the text: what a read does with its filtered text.
void finish(QuillstemCommandLogChunk &chunk, QString text, const ChunkRequest &request)
{
    if (request.tailLineCount)
        text = tailText(text, *request.tailLineCount);
    if (request.summaryOnly)
        chunk.summary = summary(text);
    else
        chunk.text = std::move(text);
}

// The filters, then the summary or the text: what a read does after it found its text.
void applyFilters(QuillstemCommandLogChunk &chunk, QString text, const ChunkRequest &request)
{
    const RunLogFilters filters = filtersOf(request);
    finish(chunk, filters.isEmpty() ? std::move(text) : filters.apply(text), request);
}

bool startsAtOffset(const ChunkRequest &request, const QUuid &generation)
{
    return request.isPlain() && (!request.generation || *request.generation == generation);
}

// A read's answer and the filtered whole log it came from, kept for the next such read.
struct Filtered
{
    QuillstemCommandLogChunk chunk;
    QString text;
};

Filtered finished(QuillstemCommandLogChunk chunk, QString filtered, const ChunkRequest &request)
{
    finish(chunk, filtered, request);
    return Filtered{std::move(chunk), std::move(filtered)};
}

// A retained log, from its bytes: runs on a worker thread. Filters test the bytes as they are;
// only what passes is decoded.
Filtered retainedChunk(QuillstemCommandLogChunk chunk,
                       QByteArray bytes,
                       const ChunkRequest &request)
{
    chunk.nextOffset = bytes.size();
    if (startsAtOffset(request, chunk.generation))
        chunk.offset = std::clamp<qint64>(request.offset, 0, chunk.nextOffset);
    const RunLogFilters filters = filtersOf(request);
    if (!filters.isEmpty())
        return finished(std::move(chunk), filters.apply(QByteArrayView(bytes)), request);
    QString text = QString::fromUtf8(QByteArrayView(bytes).sliced(chunk.offset));
    bytes = QByteArray();
    finish(chunk, std::move(text), request);
    return Filtered{std::move(chunk), {}};
}

// Answers a filtered read from the text kept of the last such read, on a worker thread unless
// nothing is left to do; none when nothing is kept.
std::optional<QFuture<QuillstemCommandLogChunk>> fromKnownFilteredText(
        const RunLogStore &store,
        const RunLogStore::FilteredKey &key,
        QuillstemCommandLogChunk chunk,
        const ChunkRequest &request)
{
    std::optional<QString> known = store.knownFilteredText(key);
    if (!known)
        return std::nullopt;
    if (!request.tailLineCount && !request.summaryOnly) {
        chunk.text = std::move(*known);
        return QtFuture::makeReadyFuture(std::move(chunk));
    }
    return QtFuture::makeReadyFuture().then(QtFuture::Launch::Async,
                                            [chunk, text = std::move(*known), request]() mutable {
                                                finish(chunk, std::move(text), request);
                                                return chunk;
                                            });
}

} // namespace

QCoro::Task<QuillstemCommandLogChunk> logChunk(QPointer<RunLogStore> store, ChunkRequest request)
{
    QuillstemCommandLogChunk chunk;
    if (!store)
        co_return chunk;
    const bool isLive = !request.operationID || request.operationID == store->currentOperationID();
    if (!isLive) {
        chunk.generation = *request.operationID;
        chunk.operationID = request.operationID;
        chunk.isComplete = true;
        const std::optional<RunLogLines::Summary> known = store->knownSummary(*request.operationID);
        if (known && request.summaryOnly && !request.stage && !request.errorsOnly
            && !request.tailLineCount) {
            chunk.nextOffset = known->byteCount;
            chunk.summary = fromLines(*known);
            co_return chunk;
        }
        const RunLogStore::FilteredKey key{*request.operationID, -1, filtersOf(request)};
        if (!key.filters.isEmpty()) {
            if (auto known = fromKnownFilteredText(*store, key, chunk, request)) {
                QFuture<QuillstemCommandLogChunk> answered = std::move(*known);
                co_return co_await answered;
            }
        }
        if (key.filters.isEmpty() && !request.tailLineCount && !request.summaryOnly) {
            // The text stays in its file and is read as it is sent: nothing is read or decoded
            // before the first byte leaves. Opened after every write queued before it.
            QFuture<std::optional<OwnFiles::OpenFile>> opening
                    = store->openRetainedLog(*request.operationID);
            const std::optional<OwnFiles::OpenFile> opened = co_await opening;
            chunk.nextOffset = opened ? opened->size : 0;
            if (startsAtOffset(request, chunk.generation))
                chunk.offset = std::clamp<qint64>(request.offset, 0, chunk.nextOffset);
            if (opened && chunk.offset < chunk.nextOffset)
                chunk.fileText = QuillstemCommandLogFileText(
                        opened->file, chunk.offset, chunk.nextOffset - chunk.offset);
            co_return chunk;
        }
        if (request.stage && !request.errorsOnly && !request.tailLineCount
            && !request.summaryOnly) {
            // A stage alone is usually one stretch of the file: it is sent from there as it is
            // read, like the whole log. Looked for in place, on a worker thread.
            QFuture<std::optional<OwnFiles::OpenFile>> opening
                    = store->openRetainedLog(*request.operationID);
            const std::optional<OwnFiles::OpenFile> opened = co_await opening;
            if (!opened)
                co_return chunk;
            QFuture<std::optional<RunLogFilters::Stretch>> finding
                    = QtFuture::makeReadyFuture().then(
                            QtFuture::Launch::Async,
                            [opened = *opened, request]() -> std::optional<RunLogFilters::Stretch> {
                                const MappedFile mapped(*opened.file, opened.size);
                                if (!mapped.isMapped())
                                    return std::nullopt;
                                return filtersOf(request).asOneStretch(mapped.bytes());
                            });
            const std::optional<RunLogFilters::Stretch> stretch = co_await finding;
            if (stretch) {
                chunk.nextOffset = opened->size;
                if (stretch->size > 0 || stretch->addsLineFeed)
                    chunk.fileText = QuillstemCommandLogFileText(
                            opened->file, stretch->from, stretch->size, stretch->addsLineFeed);
                co_return chunk;
            }
            if (!store)
                co_return chunk;
        }
        // Read after every write queued before it, filtered on a worker thread.
        QFuture<Filtered> read
                = store->readRetainedLog(*request.operationID)
                          .then(QtFuture::Launch::Async, [chunk, request](QByteArray bytes) {
                              return retainedChunk(chunk, std::move(bytes), request);
                          });
        Filtered answer = co_await read;
        if (store && !key.filters.isEmpty())
            store->rememberFilteredText(key, answer.text);
        co_return answer.chunk;
    }

    chunk.generation = store->generation();
    chunk.operationID = store->currentOperationID();
    chunk.isComplete = store->isComplete();
    chunk.nextOffset = store->utf8ByteCount();
    if (request.isPlain()) {
        // Costs what it returns: the store finds the offset without a scan.
        if (startsAtOffset(request, chunk.generation))
            chunk.offset = std::clamp<qint64>(request.offset, 0, chunk.nextOffset);
        chunk.text = chunk.offset > 0 ? store->textFromUtf8Offset(chunk.offset) : store->text();
        co_return chunk;
    }
    if (!request.stage && !request.errorsOnly) {
        // The tail is found from the end and the whole log's summary was kept as it grew.
        if (request.tailLineCount)
            applyFilters(chunk,
                         tailText(store->text(), *request.tailLineCount),
                         ChunkRequest{.summaryOnly = request.summaryOnly});
        else
            chunk.summary = fromLines(store->liveSummary());
        co_return chunk;
    }
    if (request.stage && !request.errorsOnly && !request.tailLineCount && !request.summaryOnly) {
        // A stage alone is usually one stretch of the log as it stands: it is answered from the
        // log itself, never copied. Found on a worker thread.
        const QString text = store->text();
        QFuture<std::optional<RunLogFilters::Stretch>> finding
                = QtFuture::makeReadyFuture().then(QtFuture::Launch::Async, [text, request] {
                      return filtersOf(request).asOneStretch(text);
                  });
        const std::optional<RunLogFilters::Stretch> stretch = co_await finding;
        if (stretch) {
            chunk.textPart = QuillstemCommandLogTextPart{.held = text,
                                                         .from = stretch->from,
                                                         .size = stretch->size,
                                                         .addsLineFeed = stretch->addsLineFeed};
            co_return chunk;
        }
        if (!store)
            co_return chunk;
    }
    // A stage or the failures: the whole text is read, on a worker thread, as it is now, unless
    // the same was asked of the log as it is now.
    const RunLogStore::FilteredKey key{chunk.generation, chunk.nextOffset, filtersOf(request)};
    if (auto known = fromKnownFilteredText(*store, key, chunk, request)) {
        QFuture<QuillstemCommandLogChunk> answered = std::move(*known);
        co_return co_await answered;
    }
    QFuture<Filtered> filtered = QtFuture::makeReadyFuture().then(
            QtFuture::Launch::Async, [chunk, text = store->text(), request]() mutable {
                return finished(std::move(chunk), filtersOf(request).apply(text), request);
            });
    Filtered answer = co_await filtered;
    if (store)
        store->rememberFilteredText(key, answer.text);
    co_return answer.chunk;
}

QCoro::Task<std::optional<QuillstemCommandLogSummary>> logSummary(QPointer<RunLogStore> store,
                                                                  QUuid operationID)
{
    if (!store)
        co_return std::nullopt;
    // Asked after every write queued before: a log that is being written is there.
    QFuture<bool> retained = store->retainedLogExists(operationID);
    const bool exists = co_await retained;
    if (!store || !exists)
        co_return std::nullopt;
    // Named outside the condition: g++ 12 mishandles a variable declared there in a coroutine.
    const std::optional<RunLogLines::Summary> known = store->knownSummary(operationID);
    if (known)
        co_return fromLines(*known);
    // Counted once, on a worker thread, then remembered.
    QFuture<RunLogLines::Summary> counted
            = store->readRetainedLog(operationID)
                      .then(QtFuture::Launch::Async, [](QByteArray bytes) {
                          const QString text = QString::fromUtf8(bytes);
                          bytes = QByteArray();
                          return RunLogLines::summarize(text);
                      });
    const RunLogLines::Summary lines = co_await counted;
    if (store)
        store->rememberSummary(operationID, lines);
    co_return fromLines(lines);
}

std::optional<QuillstemCommandLogSummary> knownLogSummary(const RunLogStore &store,
                                                          const QUuid &operationID)
{
    if (!store.hasRetainedLog(operationID))
        return std::nullopt;
    if (const std::optional<RunLogLines::Summary> known = store.knownSummary(operationID))
        return fromLines(*known);
    return summary(store.logText(operationID).text);
}

QuillstemCommandLogSummary summary(QStringView text)
{
    return fromLines(RunLogLines::summarize(text));
}

QuillstemCommandLogSummary fromLines(const RunLogLines::Summary &lines)
{
    QuillstemCommandLogSummary result;
    result.lineCount = lines.lineCount;
    result.byteCount = lines.byteCount;
    result.errorCount = lines.errorCount;
    result.warningCount = lines.warningCount;
    result.stages = lines.stages;
    return result;
}

QString stageText(QStringView text, RunnerOperationStage stage)
{
    return RunLogFilters{stage, false}.apply(text);
}

QString failureText(QStringView text)
{
    return RunLogFilters{std::nullopt, true}.apply(text);
}

QString tailText(QStringView text, qint64 lineCount)
{
    if (lineCount < 1)
        return {};
    // The last `lineCount` pieces, one more when the text ends with a line feed (its empty last
    // piece), are what follows the wanted line feed counted from the end. A text has at most one
    // piece more than it has characters, so a larger count takes it whole (and cannot overflow).
    QStringView tail = text;
    if (lineCount <= text.size()) {
        qint64 wanted = text.endsWith(u'\n') ? lineCount + 1 : lineCount;
        qsizetype position = text.size();
        while (position > 0) {
            const qsizetype lineFeed = text.lastIndexOf(u'\n', position - 1);
            if (lineFeed < 0)
                break;
            if (--wanted == 0) {
                tail = text.sliced(lineFeed + 1);
                break;
            }
            position = lineFeed;
        }
    }
    QString result = tail.toString();
    // Lines are joined by line feeds alone: the carriage return of a CR LF is not line text.
    if (result.contains(u'\r'))
        result.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n"));
    return result;
}

} // namespace RunLogQueries
