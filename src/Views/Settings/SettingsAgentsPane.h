#pragma once

#include "Views/Settings/SettingsWindowModels.h"

#include <QWidget>

class PreferenceSettingsModel;
class NoticeCard;
class ToggleRow;

// The Agents pane: whether the command-line tool and agents may control Quillstem, the managed
// launcher, the help command to copy and the agent skill installations. It holds no setting of
// its own: the launcher, the skill locations and the switch belong to the models it is given,
// which it reads again each time it comes on screen.
class SettingsAgentsPane : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsAgentsPane(const SettingsWindowModels &models, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *controlCard();
    QWidget *usageSection();
    void showControl();

    SettingsWindowModels m_models;
    PreferenceSettingsModel *m_preferences;
    ToggleRow *m_controlRow = nullptr;
    NoticeCard *m_trustNotice = nullptr;
};
