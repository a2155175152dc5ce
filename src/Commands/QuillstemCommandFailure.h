#pragma once

#include "Models/JsonDecodingError.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Why a command failed: a snake-case code, one sentence, and next steps (always written).
struct QuillstemCommandFailure
{
    QString code;
    QString message;
    QStringList suggestions;
    // Set only when the failure is the stored outcome of an earlier simulator mutation, replayed.
    std::optional<bool> idempotentReplay;

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandFailure> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandFailure &) const = default;
};
