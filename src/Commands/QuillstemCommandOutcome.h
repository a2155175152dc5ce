#pragma once

#include <QString>

#include <optional>

// How a finished operation ended, written as its word.
enum class QuillstemCommandOutcome { succeeded, stopped, failed };

QString toWireText(QuillstemCommandOutcome outcome);
// Exact, case-sensitive match of one of the three words.
std::optional<QuillstemCommandOutcome> commandOutcomeFromWireText(const QString &text);
size_t qHash(QuillstemCommandOutcome outcome, size_t seed = 0) noexcept;
