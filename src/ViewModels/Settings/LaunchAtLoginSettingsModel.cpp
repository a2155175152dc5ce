/*
 * Mirrors the login item for the settings switch. The status is read at construction. Each change
 * calls the service, reads the status again and publishes it, and reports an error only when the
 * new status disagrees with the request.
 */
#include "LaunchAtLoginSettingsModel.h"

const QString LaunchAtLoginSettingsModel::unconfirmedChangeMessage
        = QStringLiteral("The desktop did not confirm the login item change.");

namespace {

bool countsAsOn(LaunchAtLoginService::Status status)
{
    return status == LaunchAtLoginService::Status::enabled
            || status == LaunchAtLoginService::Status::requiresApproval;
}

} // namespace

LaunchAtLoginSettingsModel::LaunchAtLoginSettingsModel(LaunchAtLoginService service,
                                                       QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_status(m_service.statusProvider())
{ }

bool LaunchAtLoginSettingsModel::isEnabled() const
{
    return countsAsOn(m_status);
}

void LaunchAtLoginSettingsModel::setEnabled(bool enabled)
{
    using Status = LaunchAtLoginService::Status;
    if (m_status == Status::unavailable || enabled == isEnabled())
        return;
    publishErrorMessage(std::nullopt);

    // The login item may have changed behind our back since we last looked.
    const Status live = m_service.statusProvider();
    // A default-constructed expected holds success. So when the live status already matches the
    // request, for example enabling while approval is pending, no call is made and nothing is
    // reported.
    std::expected<void, LoginItemError> outcome;
    if (enabled && live == Status::disabled)
        outcome = m_service.registerAction();
    else if (!enabled && countsAsOn(live))
        outcome = m_service.unregisterAction();

    publishStatus(m_service.statusProvider());
    if (isEnabled() == enabled)
        return; // what was asked for holds, whatever the call said
    // Reached only when the re-read status contradicts the request: a call that succeeded gets the
    // unconfirmed text, and a failed call gets its own description.
    publishErrorMessage(outcome ? unconfirmedChangeMessage : outcome.error().description());
}

void LaunchAtLoginSettingsModel::refresh()
{
    publishStatus(m_service.statusProvider());
    publishErrorMessage(std::nullopt);
}

void LaunchAtLoginSettingsModel::openSystemSettings()
{
    m_service.openSystemSettingsAction();
}

void LaunchAtLoginSettingsModel::publishStatus(LaunchAtLoginService::Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void LaunchAtLoginSettingsModel::publishErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}
