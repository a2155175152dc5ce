#pragma once

#include "Views/Settings/SettingsWindowModels.h"

#include <QWidget>

class PreferenceSettingsModel;
class QComboBox;
class QPushButton;
class CardDivider;
class NoticeCard;
class CardRow;
class StatusFooter;
class CardSubRow;
class TextBlock;
class ToggleRow;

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
    PreferenceSettingsModel *m_preferences;
    CardRow *m_presentationRow = nullptr;
    QComboBox *m_presentationPicker = nullptr;
    ToggleRow *m_warningsRow = nullptr;
    ToggleRow *m_notificationsRow = nullptr;
    CardDivider *m_blockedDivider = nullptr;
    CardSubRow *m_blockedRow = nullptr;
    TextBlock *m_recordCount = nullptr;
    TextBlock *m_storageSize = nullptr;
    QPushButton *m_clearButton = nullptr;
    NoticeCard *m_historyError = nullptr;
    StatusFooter *m_footer = nullptr;
};
