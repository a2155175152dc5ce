/*
 * Builds the application's self-check report and moves it to and from JSON. worstStatus is kept
 * apart from toJson: overallStatus is a stored field, so whoever builds the report sets it, and it
 * is not recomputed when written.
 */
#include "QuillstemCommandDoctor.h"

#include "Commands/CommandJson.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Starts at passed and raises the result with std::max over the enum's declared order. For checks
// passed, warning, passed the result is warning, and any failed check makes it failed.
QuillstemCommandDoctorCheckStatus QuillstemCommandDoctor::worstStatus(
        const QList<QuillstemCommandDoctorCheck> &checks)
{
    // The cases are declared from best to worst.
    auto worst = QuillstemCommandDoctorCheckStatus::passed;
    for (const QuillstemCommandDoctorCheck &check : checks)
        worst = std::max(worst, check.status);
    return worst;
}

QJsonObject QuillstemCommandDoctor::toJson() const
{
    // overallStatus is written as stored, without being compared with the checks listed beside it.
    return QJsonObject{
            {u"overallStatus"_s, toWireText(overallStatus)},
            {u"protocolVersion"_s, protocolVersion},
            {u"socketPath"_s, socketPath},
            {u"checks"_s, CommandJson::array(checks)},
    };
}

JsonResult<QuillstemCommandDoctor> QuillstemCommandDoctor::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandDoctor doctor{
            .overallStatus = read.enumeration(u"overallStatus"_s, &doctorCheckStatusFromWireText),
            .protocolVersion = read.integer(u"protocolVersion"_s),
            .socketPath = read.string(u"socketPath"_s),
            .checks = read.recordList<QuillstemCommandDoctorCheck>(u"checks"_s),
    };
    return read.finish(std::move(doctor));
}
