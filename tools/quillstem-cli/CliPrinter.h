#pragma once

#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"

#include <QString>

// Short human-readable text of an answer: what a person at a terminal needs first, not the
// whole record (--json is for that).
namespace CliPrinter {

// The text of a successful answer to the request.
QString success(const QuillstemCommandRequest &request, const QuillstemCommandResponse &response);
// A failure: "quillstem: <message>", then each suggestion on its own line.
QString failure(const QuillstemCommandFailure &failure);
// "run of Sample: running — Running.": kind, configuration, state or outcome, message.
QString headline(const QuillstemCommandOperationRecord &record);
// An operation record: its headline, then its stages and, once ended, how.
QString operation(const QuillstemCommandOperationRecord &record);
// One line of progress while waiting: "<configuration>: <state> (<stage>), 12 s".
QString progress(const QuillstemCommandOperationRecord &record, qint64 elapsedSeconds);

} // namespace CliPrinter
