#pragma once

#include "Models/RunnerOperationEnumerations.h"

#include <QString>
#include <QStringView>

#include <optional>

// Build only, or build, install, launch and watch. Also the kind of an operation record.
enum class QuillstemRequestedOperation { build, run };

QString toWireText(QuillstemRequestedOperation operation);
std::optional<QuillstemRequestedOperation> requestedOperationFromWireText(QStringView text);
// The words are the workflow kind's own.
QuillstemRequestedOperation toRequestedOperation(RunnerWorkflowKind kind);
size_t qHash(QuillstemRequestedOperation operation, size_t seed = 0) noexcept;
