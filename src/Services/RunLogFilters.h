#pragma once

#include "Models/RunnerOperationEnumerations.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The filters a log read may ask for, applied to a whole log: the pieces under one stage's
// headers (headers left out) and those that tell of a failure (BuildOutputLines), both when
// both are asked. Pieces are RunLogLines'; those that pass are joined by line feeds, with one
// after the last, and the text is empty when none passes.
//
// The failures alone are found without looking at every piece: a piece that tells of one holds
// "fa", "ti" or "r:" (ignoring case), so the text is scanned for those pairs, several characters
// at a time, and only the pieces around them are tested.
struct RunLogFilters
{
    std::optional<RunnerOperationStage> stage;
    bool failuresOnly = false;

    bool isEmpty() const { return !stage && !failuresOnly; }
    QString apply(QStringView text) const;
    // The same for the UTF-8 form of a text, decoding only the pieces that pass.
    QString apply(QByteArrayView utf8) const;

    // What apply() makes of the text when that is one stretch of it, with a line feed after it
    // when the text ended without one: a stage is usually all of its lines as they stand.
    struct Stretch
    {
        qsizetype from = 0;
        qsizetype size = 0;
        bool addsLineFeed = false;
    };
    std::optional<Stretch> asOneStretch(QStringView text) const;
    // The same for the UTF-8 form of a text, in bytes.
    std::optional<Stretch> asOneStretch(QByteArrayView utf8) const;

    bool operator==(const RunLogFilters &) const = default;
};
