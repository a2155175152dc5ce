/*
 * Maps the launch-at-login service's status to the General pane's subtitle, whether the login
 * switch is enabled and whether the approval row shows, and supplies the fixed Dock subtitle. Each
 * function depends only on its argument.
 */
#include "SettingsGeneralTexts.h"

QString SettingsGeneralTexts::dockSubtitle()
{
    return QStringLiteral(
            "This desktop has no Dock: the setting is remembered but changes nothing here.");
}

QString SettingsGeneralTexts::loginSubtitle(LaunchAtLoginService::Status status)
{
    switch (status) {
    case LaunchAtLoginService::Status::disabled:
        return QStringLiteral("When off, Quillstem starts only when you open it yourself.");
    case LaunchAtLoginService::Status::enabled:
        return QStringLiteral("Quillstem starts after login so its icon in the panel is ready.");
    case LaunchAtLoginService::Status::requiresApproval:
        return QStringLiteral("Quillstem is registered, but the desktop will not start it until "
                              "it is switched back on.");
    // Unavailable breaks to the return after the switch, which also covers any value outside the
    // enumeration.
    case LaunchAtLoginService::Status::unavailable:
        break;
    }
    return QStringLiteral("This copy of Quillstem cannot be registered as a login item.");
}

bool SettingsGeneralTexts::isLoginSwitchEnabled(LaunchAtLoginService::Status status)
{
    // requiresApproval keeps the switch enabled, so the user can switch it back on as that
    // status's subtitle asks. Only unavailable disables it.
    return status != LaunchAtLoginService::Status::unavailable;
}

bool SettingsGeneralTexts::showsApprovalRow(LaunchAtLoginService::Status status)
{
    // The approval row and the requiresApproval subtitle appear together, for that single status.
    return status == LaunchAtLoginService::Status::requiresApproval;
}
