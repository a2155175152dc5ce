/*
 * Translates the requested operation to and from its wire word, maps the runner's workflow kind
 * onto it, and hashes it by that word. Parsing tries each enumerator through toWireText, so both
 * directions share one spelling.
 */
#include "QuillstemRequestedOperation.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString toWireText(QuillstemRequestedOperation operation)
{
    switch (operation) {
    case QuillstemRequestedOperation::build:
        return u"build"_s;
    case QuillstemRequestedOperation::run:
        return u"run"_s;
    }
    return {};
}

std::optional<QuillstemRequestedOperation> requestedOperationFromWireText(QStringView text)
{
    // An operation missing from this list never parses, even though toWireText can spell it.
    for (const auto operation :
         {QuillstemRequestedOperation::build, QuillstemRequestedOperation::run}) {
        if (toWireText(operation) == text)
            return operation;
    }
    return std::nullopt;
}

QuillstemRequestedOperation toRequestedOperation(RunnerWorkflowKind kind)
{
    switch (kind) {
    case RunnerWorkflowKind::build:
        return QuillstemRequestedOperation::build;
    case RunnerWorkflowKind::run:
        return QuillstemRequestedOperation::run;
    }
    // A kind outside the two enumerators falls back to run.
    return QuillstemRequestedOperation::run;
}

size_t qHash(QuillstemRequestedOperation operation, size_t seed) noexcept
{
    return qHash(toWireText(operation), seed);
}
