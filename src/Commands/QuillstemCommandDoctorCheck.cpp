/*
 * Writes one self-check as a JSON record and reads it back. The status travels as its wire word,
 * and the name and message travel as plain strings.
 */
#include "QuillstemCommandDoctorCheck.h"

#include "Commands/CommandJson.h"

using namespace Qt::StringLiterals;

QJsonObject QuillstemCommandDoctorCheck::toJson() const
{
    return QJsonObject{
            {u"name"_s, name}, {u"status"_s, toWireText(status)}, {u"message"_s, message}};
}

JsonResult<QuillstemCommandDoctorCheck> QuillstemCommandDoctorCheck::fromJson(
        const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandDoctorCheck check{
            .name = read.string(u"name"_s),
            .status = read.enumeration(u"status"_s, &doctorCheckStatusFromWireText),
            .message = read.string(u"message"_s),
    };
    return read.finish(std::move(check));
}
