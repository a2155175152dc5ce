#pragma once

#include "Services/FailureNotificationAuthorizationService.h"
#include "Services/RunProgressPresentation.h"

#include <QLocale>
#include <QString>

// What the Behavior pane says for the state of its models, tested without a window.
namespace SettingsBehaviorTexts {

[[nodiscard]] QString presentationTitle(RunProgressPresentation presentation);
[[nodiscard]] QString presentationSubtitle(RunProgressPresentation presentation);
[[nodiscard]] QString buildWarningsSubtitle(bool showsBuildWarnings);
[[nodiscard]] QString notificationSubtitle(bool enabled,
                                           FailureNotificationAuthorizationStatus status);
// The blocked row, with its way to the desktop's notification settings.
[[nodiscard]] bool showsBlockedRow(bool enabled, FailureNotificationAuthorizationStatus status);
[[nodiscard]] QString blockedCaption(FailureNotificationAuthorizationStatus status);
[[nodiscard]] QString footerStatus(bool isRunActive);
// The locale's integer format.
[[nodiscard]] QString recordCount(int count, const QLocale &locale = QLocale());
// Decimal units, as file sizes are shown: "1.2 MB".
[[nodiscard]] QString storageSize(qint64 byteCount, const QLocale &locale = QLocale());

} // namespace SettingsBehaviorTexts
