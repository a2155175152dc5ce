#pragma once

#include <QString>

// A response that cannot be written. JSON has no word for a number that is not finite (a
// duration gone wrong), so such a value stops the encoding instead of turning into null.
struct QuillstemCommandEncodingError
{
    enum class Kind { nonFiniteNumber };
    Kind kind = Kind::nonFiniteNumber;
    QString keyPath; // where the value sits, e.g. "operationRecord.stages[1].duration"

    QString description() const;
    bool operator==(const QuillstemCommandEncodingError &) const = default;
};
