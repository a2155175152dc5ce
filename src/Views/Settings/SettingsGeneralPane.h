#pragma once

#include "Views/Settings/SettingsWindowModels.h"

#include <QWidget>

class PreferenceSettingsModel;
class QPushButton;
class CardDivider;
class NoticeCard;
class CardSubRow;
class ToggleRow;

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
    PreferenceSettingsModel *m_preferences;
    ToggleRow *m_dockRow;
    ToggleRow *m_loginRow;
    CardDivider *m_approvalDivider;
    CardSubRow *m_approvalRow;
    NoticeCard *m_loginError;
};
