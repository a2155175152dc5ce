#pragma once

#include "Models/JsonDecodingError.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// What failed in one operation, the likely cause and what to do next.
struct QuillstemCommandDiagnosis
{
    QUuid operationID;
    QString summary;
    std::optional<QString> failedStage; // the first failed stage's word
    std::optional<qint32> terminationStatus; // that stage's exit status
    std::optional<QString> likelyCause;
    QStringList suggestions;

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandDiagnosis> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandDiagnosis &) const = default;
};
