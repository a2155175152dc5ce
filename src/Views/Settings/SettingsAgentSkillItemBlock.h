#pragma once

#include "ViewModels/Settings/AgentSkillInstallationItem.h"

#include <QUuid>
#include <QWidget>

class QPushButton;
class BusyIndicator;
class CardDivider;
class CardMessage;
class CardRow;
class CardSubRow;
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
    CardDivider *m_topDivider;
    CardRow *m_row;
    StatusPill *m_pill;
    CardDivider *m_stateMessageDivider;
    CardMessage *m_stateMessage;
    CardDivider *m_errorDivider;
    CardMessage *m_error;
    CardSubRow *m_actionRow;
    BusyIndicator *m_busy;
    QPushButton *m_remove;
    QPushButton *m_stateButton;
};
