#pragma once

#include "Commands/QuillstemCommandDoctorCheck.h"
#include "Models/JsonDecodingError.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The application's self-check: an overall verdict, the protocol it speaks, where its socket is,
// and every check in the order it was made.
struct QuillstemCommandDoctor
{
    QuillstemCommandDoctorCheckStatus overallStatus = QuillstemCommandDoctorCheckStatus::passed;
    qint64 protocolVersion = 0;
    QString socketPath;
    QList<QuillstemCommandDoctorCheck> checks;

    // The worst status among the checks; "passed" when there are none.
    static QuillstemCommandDoctorCheckStatus worstStatus(
            const QList<QuillstemCommandDoctorCheck> &checks);

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandDoctor> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandDoctor &) const = default;
};
