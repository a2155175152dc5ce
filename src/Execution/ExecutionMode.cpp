/*
 * Converts execution modes to and from their wire text.
 */
#include "ExecutionMode.h"

QString toWireText(ExecutionMode mode)
{
    switch (mode) {
    case ExecutionMode::run:
        return QStringLiteral("run");
    case ExecutionMode::debug:
        return QStringLiteral("debug");
    }
    return {};
}

std::optional<ExecutionMode> parseExecutionMode(QStringView text)
{
    // Parsing compares against toWireText, so the two stay inverse. Matching is exact and
    // case-sensitive, and any other text gives nullopt.
    for (const ExecutionMode mode : {ExecutionMode::run, ExecutionMode::debug}) {
        if (text == toWireText(mode))
            return mode;
    }
    return std::nullopt;
}
