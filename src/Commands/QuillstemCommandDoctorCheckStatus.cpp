/*
 * Maps the three self-check verdicts to their wire words and back, and hashes a verdict by its
 * word. The parse reuses toWireText, so both directions share one spelling.
 */
#include "QuillstemCommandDoctorCheckStatus.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString toWireText(QuillstemCommandDoctorCheckStatus status)
{
    switch (status) {
    case QuillstemCommandDoctorCheckStatus::passed:
        return u"passed"_s;
    case QuillstemCommandDoctorCheckStatus::warning:
        return u"warning"_s;
    case QuillstemCommandDoctorCheckStatus::failed:
        return u"failed"_s;
    }
    // Reached only by a value cast outside the three cases, which gets empty text.
    return {};
}

std::optional<QuillstemCommandDoctorCheckStatus> doctorCheckStatusFromWireText(QStringView text)
{
    // Each case is tried through toWireText, so "failed" finds failed, while "Failed" or "" finds
    // nothing.
    for (const auto status : {QuillstemCommandDoctorCheckStatus::passed,
                              QuillstemCommandDoctorCheckStatus::warning,
                              QuillstemCommandDoctorCheckStatus::failed}) {
        if (toWireText(status) == text)
            return status;
    }
    return std::nullopt;
}

size_t qHash(QuillstemCommandDoctorCheckStatus status, size_t seed) noexcept
{
    // Hashing the word makes equal statuses hash equal under the same seed.
    return qHash(toWireText(status), seed);
}
