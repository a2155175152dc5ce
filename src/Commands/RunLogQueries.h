#pragma once

#include "Commands/QuillstemCommandLogChunk.h"
#include "Commands/QuillstemCommandLogSummary.h"
#include "Models/RunnerOperationEnumerations.h"
#include "Services/RunLogLines.h"

#include <QPointer>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

class RunLogStore;

// The log reads of the command protocol, over the run log store's live text and its retained
// operation logs. They write nothing.
//
// Lines: a text is cut at every line feed, and an empty piece counts like any other, so a text
// that ends with a line feed ends with an empty piece. A carriage return right before a line
// feed belongs to that line end and is not part of the line.
namespace RunLogQueries {

// What one "readLog" asks for.
struct ChunkRequest
{
    qint64 offset = 0;
    std::optional<QUuid> generation;
    // None: the live log (the current or last run).
    std::optional<QUuid> operationID;
    std::optional<qint64> tailLineCount;
    std::optional<RunnerOperationStage> stage;
    bool errorsOnly = false;
    bool summaryOnly = false;

    // Neither a filter nor a summary: only such a read starts at the given offset.
    bool isPlain() const { return !tailLineCount && !stage && !errorsOnly && !summaryOnly; }
};

// Answers one read. What costs the main thread no more than what it returns is answered before
// the first suspension: a plain read of the live log from an offset (the store keeps the byte
// count and the way from offsets to text positions as the log grows), its tail, its summary
// (kept as the text arrived). A stage or the failures of the live log are looked for on a worker
// thread in the text as it stands at the call; a retained log is read after every write queued
// before it and filtered on a worker thread, as bytes, decoding only what passes. The filtered
// whole log is kept by the store, so the same read asked again of the same log is not filtered
// again.
QCoro::Task<QuillstemCommandLogChunk> logChunk(QPointer<RunLogStore> store, ChunkRequest request);
// The summary of an operation's whole log; none when it is not retained. A log that is not
// at hand is counted once on a worker thread and remembered by the store.
QCoro::Task<std::optional<QuillstemCommandLogSummary>> logSummary(QPointer<RunLogStore> store,
                                                                  QUuid operationID);
// The same without waiting: for a log at hand, or one small enough to read on the spot.
std::optional<QuillstemCommandLogSummary> knownLogSummary(const RunLogStore &store,
                                                          const QUuid &operationID);
QuillstemCommandLogSummary summary(QStringView text);
QuillstemCommandLogSummary fromLines(const RunLogLines::Summary &lines);

// The lines under the stage's headers ("=== Quillstem stage: <stage> ==="), headers left out.
QString stageText(QStringView text, RunnerOperationStage stage);
// The lines that tell of a failure: "error:", " failed", a leading "failed", "timed out".
QString failureText(QStringView text);
// The last lines, ending with a line feed exactly when the text does.
QString tailText(QStringView text, qint64 lineCount);

} // namespace RunLogQueries
