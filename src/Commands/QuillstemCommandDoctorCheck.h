/*
 * Declares one self-check's record and its JSON round trip. Equality compares all three fields
 * member by member.
 */
#pragma once

#include "Commands/QuillstemCommandDoctorCheckStatus.h"
#include "Models/JsonDecodingError.h"

#include <QJsonObject>
#include <QString>

// One self-check: its name, its verdict and what it found.
struct QuillstemCommandDoctorCheck
{
    QString name;
    // A default-built check counts as passed until its status is set.
    QuillstemCommandDoctorCheckStatus status = QuillstemCommandDoctorCheckStatus::passed;
    QString message;

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandDoctorCheck> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandDoctorCheck &) const = default;
};
