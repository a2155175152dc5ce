/*
 * Counts and filters a run's diagnostics by kind, each call a fresh pass over the list.
 * mostSevereKind builds on the two counts, and ofKind keeps the original order.
 */
#include "BuildDiagnosticCounts.h"

#include <algorithm>

namespace BuildDiagnosticCounts {

namespace {

// Shared by both counts; an empty list gives 0.
qsizetype countOf(const QList<BuildDiagnostic> &diagnostics, BuildDiagnostic::Kind kind)
{
    return std::count_if(
            diagnostics.cbegin(), diagnostics.cend(), [kind](const BuildDiagnostic &diagnostic) {
                return diagnostic.kind == kind;
            });
}

} // namespace

qsizetype errorCount(const QList<BuildDiagnostic> &diagnostics)
{
    return countOf(diagnostics, BuildDiagnostic::Kind::error);
}

qsizetype warningCount(const QList<BuildDiagnostic> &diagnostics)
{
    return countOf(diagnostics, BuildDiagnostic::Kind::warning);
}

std::optional<BuildDiagnostic::Kind> mostSevereKind(const QList<BuildDiagnostic> &diagnostics)
{
    // An error wins even when warnings outnumber it: one error and five warnings give error.
    if (errorCount(diagnostics) > 0)
        return BuildDiagnostic::Kind::error;
    if (warningCount(diagnostics) > 0)
        return BuildDiagnostic::Kind::warning;
    return std::nullopt;
}

QList<BuildDiagnostic> ofKind(const QList<BuildDiagnostic> &diagnostics, BuildDiagnostic::Kind kind)
{
    QList<BuildDiagnostic> kept;
    // copy_if with back_inserter appends in source order, so the kept list matches the log's
    // order.
    std::copy_if(diagnostics.cbegin(),
                 diagnostics.cend(),
                 std::back_inserter(kept),
                 [kind](const BuildDiagnostic &diagnostic) { return diagnostic.kind == kind; });
    return kept;
}

} // namespace BuildDiagnosticCounts
