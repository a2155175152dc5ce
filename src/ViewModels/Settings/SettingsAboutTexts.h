#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

struct ThirdPartyAcknowledgment;

// What the About pane says about this copy and its updates, from the bundle's Info values and
// the update settings, tested without a window.
namespace SettingsAboutTexts {

// The trimmed "CFBundleName", else "Quillstem"; the support e-mail uses the same rule.
[[nodiscard]] QString applicationName(const QVariantMap &infoDictionary);
// "Version 1.2 (34)", "Version 1.2", or "Version unavailable" without a short version.
[[nodiscard]] QString versionText(const QVariantMap &infoDictionary);
[[nodiscard]] std::optional<QString> copyright(const QVariantMap &infoDictionary);

[[nodiscard]] QString automaticChecksSubtitle(bool automaticallyChecks);
[[nodiscard]] QString downloadsSubtitle(bool allowsAutomaticUpdates, bool automaticallyChecks);
[[nodiscard]] bool isDownloadsSwitchEnabled(bool allowsAutomaticUpdates, bool automaticallyChecks);
[[nodiscard]] QString footerStatus(bool isAvailable,
                                   const std::optional<QDateTime> &lastUpdateCheckDate,
                                   const QLocale &locale = QLocale());

// "<creator> · <licence>".
[[nodiscard]] QString acknowledgmentSubtitle(const ThirdPartyAcknowledgment &acknowledgment);

} // namespace SettingsAboutTexts
