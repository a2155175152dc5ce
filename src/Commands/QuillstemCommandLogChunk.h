#pragma once

#include "Commands/QuillstemCommandLogFileText.h"
#include "Commands/QuillstemCommandLogSummary.h"
#include "Commands/QuillstemCommandLogTextPart.h"
#include "Models/JsonDecodingError.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// A slice of a run log. Offsets count UTF-8 bytes in the log named by "generation".
struct QuillstemCommandLogChunk
{
    QUuid generation;
    qint64 offset = 0; // 0 whenever filters or a summary were asked
    qint64 nextOffset = 0; // the log's whole length when it was read
    QString text; // empty when only a summary was asked
    std::optional<QUuid> operationID;
    bool isComplete = false;
    std::optional<QuillstemCommandLogSummary> summary; // only for a summary-only request
    // Where the text is read from as it is sent, in place of `text`: a retained log.
    std::optional<QuillstemCommandLogFileText> fileText;
    // Where the text is one stretch of the live log, in place of `text`.
    std::optional<QuillstemCommandLogTextPart> textPart;

    // The text the answer carries, wherever it is kept.
    QString wholeText() const
    {
        if (fileText)
            return fileText->text();
        return textPart ? textPart->text() : text;
    }
    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandLogChunk> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandLogChunk &) const = default;
};
