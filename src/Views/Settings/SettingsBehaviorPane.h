#pragma once

#include "Views/Settings/SettingsWindowModels.h"

#include <QWidget>

class QComboBox;
class QPushButton;
class SettingsCardDivider;
class SettingsNoticeCard;
class SettingsRow;
class SettingsStatusFooter;
class SettingsSubRow;
class SettingsText;
class SettingsToggleRow;

// When the progress windows open, whether failures notify and whether the desktop lets them,
// and the retained run history with the ways to reveal and clear it.
class SettingsBehaviorPane : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsBehaviorPane(const SettingsWindowModels &models, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *runProgressSection();
    QWidget *notificationsSection();
    QWidget *runHistorySection();
    void refreshModels();
    void showPresentation();
    void showNotifications();
    void showRunHistory();
    void confirmHistoryClear();

    SettingsWindowModels m_models;
    SettingsRow *m_presentationRow = nullptr;
    QComboBox *m_presentationPicker = nullptr;
    SettingsToggleRow *m_warningsRow = nullptr;
    SettingsToggleRow *m_notificationsRow = nullptr;
    SettingsCardDivider *m_blockedDivider = nullptr;
    SettingsSubRow *m_blockedRow = nullptr;
    SettingsText *m_recordCount = nullptr;
    SettingsText *m_storageSize = nullptr;
    QPushButton *m_clearButton = nullptr;
    SettingsNoticeCard *m_historyError = nullptr;
    SettingsStatusFooter *m_footer = nullptr;
};
