#pragma once

#include "Models/BuildDiagnostic.h"

#include <QList>

#include <optional>

// Counting a run's diagnostics, for the progress panels' texts and the build log's header.
namespace BuildDiagnosticCounts {

qsizetype errorCount(const QList<BuildDiagnostic> &diagnostics);
qsizetype warningCount(const QList<BuildDiagnostic> &diagnostics);
// Error when there is any, else warning when there is any, else none.
std::optional<BuildDiagnostic::Kind> mostSevereKind(const QList<BuildDiagnostic> &diagnostics);
// Only the diagnostics of that kind, in their order.
QList<BuildDiagnostic> ofKind(const QList<BuildDiagnostic> &diagnostics,
                              BuildDiagnostic::Kind kind);

} // namespace BuildDiagnosticCounts
