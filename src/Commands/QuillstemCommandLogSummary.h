#pragma once

#include "Models/JsonDecodingError.h"

#include <QJsonObject>
#include <QStringList>

// Counts over one log text: lines, UTF-8 bytes, lines with "error:" or "warning:" (any case),
// and the stage words of its stage headers, each once, in order of first appearance.
struct QuillstemCommandLogSummary
{
    qint64 lineCount = 0;
    qint64 byteCount = 0;
    qint64 errorCount = 0;
    qint64 warningCount = 0;
    QStringList stages;

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandLogSummary> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandLogSummary &) const = default;
};
