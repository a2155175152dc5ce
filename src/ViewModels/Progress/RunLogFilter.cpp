/*
 * Converts the log filters to their raw strings and titles and back. Parsing compares against each
 * raw value in turn, so it accepts exactly the strings toRawValue produces, case included.
 */
#include "RunLogFilter.h"

QList<RunLogFilter> allRunLogFilters()
{
    return {RunLogFilter::all, RunLogFilter::warnings, RunLogFilter::errors};
}

QString toRawValue(RunLogFilter filter)
{
    switch (filter) {
    case RunLogFilter::all:
        return QStringLiteral("all");
    case RunLogFilter::warnings:
        return QStringLiteral("warnings");
    case RunLogFilter::errors:
        return QStringLiteral("errors");
    }
    // Reached only by a value cast from outside the three enumerators.
    return {};
}

std::optional<RunLogFilter> parseRunLogFilter(QStringView rawValue)
{
    for (RunLogFilter filter : allRunLogFilters()) {
        // "Errors" with a capital letter matches nothing, so parsing a display title gives none.
        if (rawValue == toRawValue(filter))
            return filter;
    }
    return std::nullopt;
}

QString displayTitle(RunLogFilter filter)
{
    switch (filter) {
    case RunLogFilter::all:
        return QStringLiteral("All");
    case RunLogFilter::warnings:
        return QStringLiteral("Warnings");
    case RunLogFilter::errors:
        return QStringLiteral("Errors");
    }
    return {};
}
