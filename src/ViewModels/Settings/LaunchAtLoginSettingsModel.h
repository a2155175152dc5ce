#pragma once

#include "Services/LaunchAtLoginService.h"

#include <QObject>
#include <QString>

#include <optional>

// The General pane's login-item switch. The login item lives outside the application, so every
// change is checked by reading the status again: the switch shows what really happened.
class LaunchAtLoginSettingsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY statusChanged)

public:
    explicit LaunchAtLoginSettingsModel(LaunchAtLoginService service, QObject *parent = nullptr);

    LaunchAtLoginService::Status status() const { return m_status; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // On while enabled or waiting for approval.
    bool isEnabled() const;

    void setEnabled(bool enabled);
    void refresh();
    void openSystemSettings();

    static const QString unconfirmedChangeMessage;

Q_SIGNALS:
    void statusChanged();
    void errorMessageChanged();

private:
    void publishStatus(LaunchAtLoginService::Status status);
    void publishErrorMessage(std::optional<QString> message);

    LaunchAtLoginService m_service;
    LaunchAtLoginService::Status m_status;
    std::optional<QString> m_errorMessage;
};
