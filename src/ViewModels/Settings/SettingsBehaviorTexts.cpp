/*
 * Chooses the Behavior pane's words for the run-progress presentation, build warnings, failure
 * notifications and footer, and formats run-history counts and storage sizes with a locale. The
 * functions hold no state. The notification functions take both the user's switch and the
 * desktop's authorization status, and test the switch first, so a disabled setting reads the same
 * whatever the status. showsBlockedRow decides whether the blocked row appears, and blockedCaption
 * gives its text for the two statuses that show it.
 */
#include "SettingsBehaviorTexts.h"

QString SettingsBehaviorTexts::presentationTitle(RunProgressPresentation presentation)
{
    switch (presentation) {
    case RunProgressPresentation::always:
        return QStringLiteral("Always");
    case RunProgressPresentation::failureOnly:
        return QStringLiteral("Only on Failure");
    // Never breaks to the return after the switch, which also serves any value outside the
    // enumeration.
    case RunProgressPresentation::never:
        break;
    }
    return QStringLiteral("Never");
}

QString SettingsBehaviorTexts::presentationSubtitle(RunProgressPresentation presentation)
{
    switch (presentation) {
    case RunProgressPresentation::always:
        return QStringLiteral(
                "Open the progress window whenever an interactive or agent-initiated operation "
                "begins.");
    case RunProgressPresentation::failureOnly:
        return QStringLiteral(
                "Keep runs in the panel unless one fails, then open its diagnostics.");
    case RunProgressPresentation::never:
        break;
    }
    return QStringLiteral(
            "Never open the progress window automatically; status and logs remain available.");
}

QString SettingsBehaviorTexts::buildWarningsSubtitle(bool showsBuildWarnings)
{
    return showsBuildWarnings
            ? QStringLiteral(
                    "Show warning counts and the Warnings filter without changing retained build "
                    "logs.")
            : QStringLiteral(
                    "Hide warning emphasis in the progress window; complete build logs remain "
                    "unchanged.");
}

QString SettingsBehaviorTexts::notificationSubtitle(bool enabled,
                                                    FailureNotificationAuthorizationStatus status)
{
    // The switch wins over the status: when it is off, the subtitle never mentions authorization.
    if (!enabled)
        return QStringLiteral("Do not post a notification when a build, install, or launch fails.");
    switch (status) {
    case FailureNotificationAuthorizationStatus::unknown:
        return QStringLiteral("Quillstem checks for the desktop's notification service before "
                              "posting a failure alert.");
    // The permission request is described as happening on first use, so nothing is asked while the
    // setting is only viewed.
    case FailureNotificationAuthorizationStatus::notDetermined:
        return QStringLiteral(
                "The desktop will ask for permission when Quillstem first needs to report a "
                "failed run.");
    case FailureNotificationAuthorizationStatus::authorized:
        return QStringLiteral(
                "Post a desktop notification when an operation fails, even when progress stays "
                "hidden.");
    case FailureNotificationAuthorizationStatus::unavailable:
        return QStringLiteral(
                "Enabled here, but this desktop has no notification service to show failure "
                "alerts.");
    // Denied falls through to the final return together with any unlisted value.
    case FailureNotificationAuthorizationStatus::denied:
        break;
    }
    return QStringLiteral(
            "Enabled here but blocked by the desktop; allow Quillstem in its notification "
            "settings.");
}

bool SettingsBehaviorTexts::showsBlockedRow(bool enabled,
                                            FailureNotificationAuthorizationStatus status)
{
    // Example: denied with the switch off gives false, so no row appears. Denied or unavailable
    // with the switch on gives true. Unknown and notDetermined never show the row.
    return enabled
            && (status == FailureNotificationAuthorizationStatus::denied
                || status == FailureNotificationAuthorizationStatus::unavailable);
}

QString SettingsBehaviorTexts::blockedCaption(FailureNotificationAuthorizationStatus status)
{
    // Only unavailable gets its own caption. Every other status, denied included, gets the blocked
    // wording.
    if (status == FailureNotificationAuthorizationStatus::unavailable)
        return QStringLiteral("No notification service is running.");
    return QStringLiteral("Notifications are blocked by the desktop.");
}

QString SettingsBehaviorTexts::footerStatus(bool isRunActive)
{
    // The active-run wording explains why clearing history is held back while an operation runs.
    return isRunActive
            ? QStringLiteral("Run history can be cleared after the current operation finishes.")
            : QStringLiteral("These behavior settings apply to every Quillstem configuration.");
}

QString SettingsBehaviorTexts::recordCount(int count, const QLocale &locale)
{
    // Uses the locale's digits and grouping. For example, an English locale turns 12345 into
    // "12,345".
    return locale.toString(count);
}

QString SettingsBehaviorTexts::storageSize(qint64 byteCount, const QLocale &locale)
{
    // One decimal digit in powers of 1000. For example, 2500000 bytes becomes "2.5 MB" and 1500
    // becomes "1.5 kB".
    return locale.formattedDataSize(byteCount, 1, QLocale::DataSizeSIFormat);
}
