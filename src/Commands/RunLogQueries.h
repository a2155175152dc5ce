#pragma once

#include "Commands/QuillstemCommandLogChunk.h"
#include "Commands/QuillstemCommandLogSummary.h"
#include "Models/RunnerOperationEnumerations.h"
#include "Services/RunLogLines.h"

#include <QString>
#include <QStringView>
#include <QUuid>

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

// A plain read of the live log costs time in proportion to what it returns: the store keeps
// the byte count and the way from byte offsets to text positions as the log grows. Filters and
// summaries read the whole text.
QuillstemCommandLogChunk logChunk(const RunLogStore &store, const ChunkRequest &request);
// The summary of an operation's whole log; none when it is not retained.
std::optional<QuillstemCommandLogSummary> logSummary(const RunLogStore &store,
                                                     const QUuid &operationID);
QuillstemCommandLogSummary summary(QStringView text);
QuillstemCommandLogSummary fromLines(const RunLogLines::Summary &lines, qint64 byteCount);

// The lines under the stage's headers ("=== Quillstem stage: <stage> ==="), headers left out.
QString stageText(QStringView text, RunnerOperationStage stage);
// The lines that tell of a failure: "error:", " failed", a leading "failed", "timed out".
QString failureText(QStringView text);
// The last lines, ending with a line feed exactly when the text does.
QString tailText(QStringView text, qint64 lineCount);

// The text's length in UTF-8, as QString::toUtf8 writes it.
qint64 utf8ByteCount(QStringView text);

} // namespace RunLogQueries
