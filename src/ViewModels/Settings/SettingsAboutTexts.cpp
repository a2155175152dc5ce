/*
 * Builds the About pane's strings from plain inputs. Info values are read through the support
 * e-mail draft's bundle-string helper, so what counts as missing is decided there. Each update
 * text picks its wording from the two update flags or from the last check time.
 */
#include "SettingsAboutTexts.h"

#include "Models/SupportEmailDraft.h"
#include "Models/ThirdPartyAcknowledgment.h"

#include <QRegularExpression>

namespace {

std::optional<QString> infoString(const QVariantMap &infoDictionary, const char *key)
{
    return SupportEmailDraft::Diagnostics::bundleString(QLatin1String(key), infoDictionary);
}

// The locale's long date without the weekday and with the month abbreviated: "Mar 1, 2026".
QString abbreviatedDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Removes a four-letter weekday pattern with any following comma or period and spaces. For
    // example, "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy" here, then "MMM d, yyyy" below.
    format.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // Trimming removes the spaces left behind when the weekday stood at the end of the format.
    return format.trimmed();
}

} // namespace

QString SettingsAboutTexts::applicationName(const QVariantMap &infoDictionary)
{
    return infoString(infoDictionary, "CFBundleName").value_or(QStringLiteral("Quillstem"));
}

QString SettingsAboutTexts::versionText(const QVariantMap &infoDictionary)
{
    const std::optional<QString> shortVersion
            = infoString(infoDictionary, "CFBundleShortVersionString");
    if (!shortVersion)
        return QStringLiteral("Version unavailable");
    QString text = QStringLiteral("Version ") + *shortVersion;
    // The build number is added only after a short version; a build number without one still reads
    // as Version unavailable.
    if (const std::optional<QString> build = infoString(infoDictionary, "CFBundleVersion"))
        text += QStringLiteral(" (") + *build + QLatin1Char(')');
    return text;
}

std::optional<QString> SettingsAboutTexts::copyright(const QVariantMap &infoDictionary)
{
    return infoString(infoDictionary, "NSHumanReadableCopyright");
}

QString SettingsAboutTexts::automaticChecksSubtitle(bool automaticallyChecks)
{
    return automaticallyChecks
            ? QStringLiteral(
                    "The updater checks the signed update feed in the background about once a "
                    "day.")
            : QStringLiteral(
                    "Manual update checks remain available when automatic checks are off.");
}

QString SettingsAboutTexts::downloadsSubtitle(bool allowsAutomaticUpdates, bool automaticallyChecks)
{
    // The build's inability to update wins over the checks flag, matching
    // isDownloadsSwitchEnabled, which needs both flags.
    if (!allowsAutomaticUpdates)
        return QStringLiteral("This build cannot install updates automatically.");
    if (!automaticallyChecks)
        return QStringLiteral("Turn on automatic checks before enabling background downloads.");
    return QStringLiteral("Prepare a downloaded update to install the next time Quillstem quits.");
}

bool SettingsAboutTexts::isDownloadsSwitchEnabled(bool allowsAutomaticUpdates,
                                                  bool automaticallyChecks)
{
    return allowsAutomaticUpdates && automaticallyChecks;
}

QString SettingsAboutTexts::footerStatus(bool isAvailable,
                                         const std::optional<QDateTime> &lastUpdateCheckDate,
                                         const QLocale &locale)
{
    if (!isAvailable)
        return QStringLiteral("Install a newer build directly to update this copy.");
    if (!lastUpdateCheckDate)
        return QStringLiteral("Quillstem has not checked for updates yet.");
    // The stored time is converted to local time first. Its date and time are then formatted
    // separately: the date in the abbreviated pattern, the time in the locale's short format.
    const QDateTime local = lastUpdateCheckDate->toLocalTime();
    return QStringLiteral("Last checked ")
            + locale.toString(local.date(), abbreviatedDateFormat(locale)) + QLatin1Char(' ')
            + locale.toString(local.time(), QLocale::ShortFormat);
}

QString SettingsAboutTexts::acknowledgmentSubtitle(const ThirdPartyAcknowledgment &acknowledgment)
{
    return acknowledgment.creator + QStringLiteral(" · ") + acknowledgment.licenseName;
}
