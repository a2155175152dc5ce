#pragma once

#include "Views/Settings/SettingsWindowModels.h"

#include <QWidget>

class QPushButton;
class SettingsCardDivider;
class SettingsNoticeCard;
class SettingsSubRow;
class SettingsToggleRow;

// How Quillstem is present on this computer: the Dock icon, the login item, the two global
// shortcuts, and forgetting every trusted project after a confirmation.
class SettingsGeneralPane : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsGeneralPane(const SettingsWindowModels &models, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showDockPreference();
    void showLoginStatus();
    void confirmProjectTrustReset();

    SettingsWindowModels m_models;
    SettingsToggleRow *m_dockRow;
    SettingsToggleRow *m_loginRow;
    SettingsCardDivider *m_approvalDivider;
    SettingsSubRow *m_approvalRow;
    SettingsNoticeCard *m_loginError;
};
