#pragma once

#include "Commands/QuillstemRequestedOperation.h"
#include "Models/JsonDecodingError.h"
#include "Models/RunnerOperation.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

// The identity of one build or run; its id also keys the history record and the retained log.
struct QuillstemCommandOperation
{
    QUuid id;
    QuillstemRequestedOperation kind = QuillstemRequestedOperation::run;
    QUuid configurationID;
    QString configurationName; // as it was when the operation started
    QDateTime startedAt;
    // True for an operation started through the socket, which never asks to confirm trust.
    bool trustConfirmationBypassed = false;

    static QuillstemCommandOperation from(const RunnerOperation &operation);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandOperation> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandOperation &) const = default;
};
