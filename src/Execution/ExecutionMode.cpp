#include "ExecutionMode.h"

QString toString(ExecutionMode mode)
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
    for (const ExecutionMode mode : {ExecutionMode::run, ExecutionMode::debug}) {
        if (text == toString(mode))
            return mode;
    }
    return std::nullopt;
}
