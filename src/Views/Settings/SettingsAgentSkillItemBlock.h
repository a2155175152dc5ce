#pragma once

#include "ViewModels/Settings/AgentSkillInstallationItem.h"

#include <QUuid>
#include <QWidget>

class QPushButton;
class SettingsBusyIndicator;
class SettingsCardDivider;
class SettingsCardMessage;
class SettingsRow;
class SettingsSubRow;
class StatusPill;

// The rows of one tracked skill location inside the Agent Skill card: the location with its
// agent and state, the state's note, the item's own error, and its status line with "Remove…"
// and the state's button. The buttons only report the press; the section decides what follows.
class SettingsAgentSkillItemBlock : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsAgentSkillItemBlock(QUuid id, QWidget *parent = nullptr);

    [[nodiscard]] QUuid id() const { return m_id; }
    // The first block of the list has no divider above it.
    void display(const AgentSkillInstallationItem &item,
                 bool isFirst,
                 bool isAnyInstallationWorking);

Q_SIGNALS:
    void removePressed(QUuid id);
    void stateButtonPressed(QUuid id);

private:
    QUuid m_id;
    SettingsCardDivider *m_topDivider;
    SettingsRow *m_row;
    StatusPill *m_pill;
    SettingsCardDivider *m_stateMessageDivider;
    SettingsCardMessage *m_stateMessage;
    SettingsCardDivider *m_errorDivider;
    SettingsCardMessage *m_error;
    SettingsSubRow *m_actionRow;
    SettingsBusyIndicator *m_busy;
    QPushButton *m_remove;
    QPushButton *m_stateButton;
};
