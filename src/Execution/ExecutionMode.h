#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// How a built application is started. Only `run` has a driver; `debug` is part of the vocabulary
// so that asking for it can fail with its own message.
enum class ExecutionMode {
    run,
    debug,
};

// "run", "debug".
QString toWireText(ExecutionMode mode);
std::optional<ExecutionMode> parseExecutionMode(QStringView text);
