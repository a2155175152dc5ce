#include "RunLogQueries.h"

#include "Services/RunLogLines.h"
#include "Services/RunLogStore.h"

#include <algorithm>

namespace {

using RunLogLines::forEachPiece;

// The copied pieces joined by line feeds, with one after the last; empty when none was copied.
class PieceCollector
{
public:
    void add(QStringView piece)
    {
        m_text.append(piece);
        m_text.append(u'\n');
    }
    QString take() { return std::move(m_text); }

private:
    QString m_text;
};

} // namespace

namespace RunLogQueries {

QuillstemCommandLogChunk logChunk(const RunLogStore &store, const ChunkRequest &request)
{
    QuillstemCommandLogChunk chunk;
    QString text;
    const bool isLive = !request.operationID || request.operationID == store.currentOperationID();
    if (isLive) {
        chunk.generation = store.generation();
        chunk.operationID = store.currentOperationID();
        chunk.isComplete = store.isComplete();
        chunk.nextOffset = store.utf8ByteCount();
        if (request.isPlain() && (!request.generation || *request.generation == chunk.generation))
            chunk.offset = std::clamp<qint64>(request.offset, 0, chunk.nextOffset);
        text = chunk.offset > 0 ? store.textFromUtf8Offset(chunk.offset) : store.text();
    } else {
        const RunLogStore::LogText retained = store.logText(request.operationID);
        chunk.generation = retained.generation;
        chunk.operationID = retained.operationID;
        chunk.isComplete = retained.isComplete;
        const QByteArray bytes = retained.text.toUtf8();
        chunk.nextOffset = bytes.size();
        if (request.isPlain() && (!request.generation || *request.generation == chunk.generation))
            chunk.offset = std::clamp<qint64>(request.offset, 0, chunk.nextOffset);
        text = chunk.offset > 0 ? QString::fromUtf8(QByteArrayView(bytes).sliced(chunk.offset))
                                : retained.text;
    }
    if (request.stage)
        text = stageText(text, *request.stage);
    if (request.errorsOnly)
        text = failureText(text);
    if (request.tailLineCount)
        text = tailText(text, *request.tailLineCount);
    if (request.summaryOnly)
        chunk.summary = summary(text);
    else
        chunk.text = std::move(text);
    return chunk;
}

std::optional<QuillstemCommandLogSummary> logSummary(const RunLogStore &store,
                                                     const QUuid &operationID)
{
    if (!store.hasRetainedLog(operationID))
        return std::nullopt;
    return summary(store.logText(operationID).text);
}

QuillstemCommandLogSummary summary(QStringView text)
{
    return fromLines(RunLogLines::summarize(text), utf8ByteCount(text));
}

QuillstemCommandLogSummary fromLines(const RunLogLines::Summary &lines, qint64 byteCount)
{
    QuillstemCommandLogSummary result;
    result.lineCount = lines.lineCount;
    result.byteCount = byteCount;
    result.errorCount = lines.errorCount;
    result.warningCount = lines.warningCount;
    result.stages = lines.stages;
    return result;
}

QString stageText(QStringView text, RunnerOperationStage stage)
{
    PieceCollector copied;
    std::optional<RunnerOperationStage> current;
    forEachPiece(text, [&](QStringView piece) {
        if (const std::optional<QStringView> name = RunLogLines::stageHeaderName(piece)) {
            current = parseRunnerOperationStage(*name);
            return;
        }
        if (current == stage)
            copied.add(piece);
    });
    return copied.take();
}

QString failureText(QStringView text)
{
    PieceCollector copied;
    forEachPiece(text, [&](QStringView piece) {
        if (RunLogLines::tellsOfFailure(piece))
            copied.add(piece);
    });
    return copied.take();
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

qint64 utf8ByteCount(QStringView text)
{
    qint64 bytes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            ++bytes;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size
                   && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            bytes += 4;
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // An unpaired surrogate is written as one replacement byte.
            ++bytes;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

} // namespace RunLogQueries
