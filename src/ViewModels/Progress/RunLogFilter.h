#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// What the build log disclosure shows: the tail of the log, or one kind of diagnostic.
enum class RunLogFilter { all, warnings, errors };

// Every filter, in the order the filter bar shows them.
QList<RunLogFilter> allRunLogFilters();
// "all", "warnings", "errors".
QString toRawValue(RunLogFilter filter);
// Exactly the three raw values; anything else is none.
std::optional<RunLogFilter> parseRunLogFilter(QStringView rawValue);
// "All", "Warnings", "Errors": the filter bar's segment titles.
QString displayTitle(RunLogFilter filter);
