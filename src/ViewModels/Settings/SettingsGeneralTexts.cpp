#include "SettingsGeneralTexts.h"

QString SettingsGeneralTexts::dockSubtitle(bool showsDockIcon)
{
    return showsDockIcon
            ? QStringLiteral(
                    "Quillstem appears in the Dock and remains available from its menu bar icon.")
            : QStringLiteral(
                    "Quillstem remains available from the menu bar without taking space in the "
                    "Dock.");
}

QString SettingsGeneralTexts::loginSubtitle(LaunchAtLoginService::Status status)
{
    switch (status) {
    case LaunchAtLoginService::Status::disabled:
        return QStringLiteral("When off, Quillstem starts only when you open it yourself.");
    case LaunchAtLoginService::Status::enabled:
        return QStringLiteral("Quillstem starts after login so its menu bar control is ready.");
    case LaunchAtLoginService::Status::requiresApproval:
        return QStringLiteral("Quillstem is registered, but macOS still needs your approval.");
    case LaunchAtLoginService::Status::unavailable:
        break;
    }
    return QStringLiteral("This copy of Quillstem cannot be registered as a macOS login item.");
}

bool SettingsGeneralTexts::isLoginSwitchEnabled(LaunchAtLoginService::Status status)
{
    return status != LaunchAtLoginService::Status::unavailable;
}

bool SettingsGeneralTexts::showsApprovalRow(LaunchAtLoginService::Status status)
{
    return status == LaunchAtLoginService::Status::requiresApproval;
}
