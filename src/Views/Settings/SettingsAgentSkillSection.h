#pragma once

#include "Models/AgentSkillInstallationTarget.h"
#include "Views/Settings/SettingsChoice.h"
#include "Views/Settings/SettingsConfirmation.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class AgentSkillSettingsModel;
class QPushButton;
class SettingsAgentSkillItemBlock;
class Card;
class CardDivider;
class CardMessage;
class CardRow;
class StatusPill;

// The Agent Skill section of the Agents pane: every tracked location of the agent skill with its
// state against the copy inside the application, and the ways to add, install, update, replace
// and stop tracking one. The list, the states and the messages are the model's; the section asks
// before a folder is replaced or removed, and before files a user added are deleted, naming them.
// Button presses are acted on from the event loop, never inside the button's own signal, since
// what they start may take the pressed button away.
class SettingsAgentSkillSection : public QWidget
{
    Q_OBJECT

public:
    SettingsAgentSkillSection(AgentSkillSettingsModel *settings,
                              SettingsConfirmation::Ask confirm,
                              SettingsChoice::Ask choose,
                              QWidget *parent = nullptr);

private:
    void redraw();
    void chooseDestination();
    void pressStateButton(QUuid id);
    void pressRemove(QUuid id);
    void askReplacement(QUuid id);
    [[nodiscard]] std::optional<QString> locationOf(const QUuid &id) const;

    QCoro::Task<> add(AgentSkillInstallationTarget target, std::optional<QUrl> parentDirectory);
    QCoro::Task<> addInChosenFolder();
    enum class Change { install, remove };
    // An install (update, reinstall, replacement) or a removal of one location; confirmed, it
    // may replace what is there or delete files a user added.
    QCoro::Task<> change(Change change, QUuid id, bool confirmed);

    QPointer<AgentSkillSettingsModel> m_settings;
    SettingsConfirmation::Ask m_confirm;
    SettingsChoice::Ask m_choose;
    Card *m_card;
    CardRow *m_emptyRow;
    StatusPill *m_emptyPill;
    QHash<QUuid, SettingsAgentSkillItemBlock *> m_blocks;
    CardDivider *m_listMessageDivider;
    CardMessage *m_listMessage;
    CardDivider *m_addDivider;
    QWidget *m_addRow;
    QPushButton *m_addButton;
};
