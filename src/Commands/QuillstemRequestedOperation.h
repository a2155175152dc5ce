#pragma once

#include <QString>

#include <optional>

// Build only, or build, install, launch and watch. Also the kind of an operation record.
enum class QuillstemRequestedOperation { build, run };

QString toWireText(QuillstemRequestedOperation operation);
std::optional<QuillstemRequestedOperation> requestedOperationFromWireText(const QString &text);
size_t qHash(QuillstemRequestedOperation operation, size_t seed = 0) noexcept;
