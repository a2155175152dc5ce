#pragma once

#include "Models/RunnerOperationEnumerations.h"

#include <QString>
#include <QStringView>

#include <optional>

// How a finished operation ended, written as its word.
enum class QuillstemCommandOutcome { succeeded, stopped, failed };

QString toWireText(QuillstemCommandOutcome outcome);
// Exact, case-sensitive match of one of the three words.
std::optional<QuillstemCommandOutcome> commandOutcomeFromWireText(QStringView text);
// The same three words as the operation outcome.
QuillstemCommandOutcome toCommandOutcome(RunnerOperationOutcome outcome);
size_t qHash(QuillstemCommandOutcome outcome, size_t seed = 0) noexcept;
