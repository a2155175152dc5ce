/*
 * Keeps the Agent Skill card in step with AgentSkillSettingsModel and turns presses into model
 * work. Each of three model signals leads to redraw(), which reuses one item block per
 * installation id, forgets the ids that are gone and hands the card its full content in order.
 * Presses arrive queued and go through the injected choose and confirm callbacks, then start
 * coroutines with SettingsTask::start. Each coroutine holds QPointers to the section and the
 * model, because a dialog or an await can outlive either of them. A result that asks for a
 * replacement or a confirmation leads to one more question and, if it is accepted, a second call
 * with confirmed true.
 */
#include "SettingsAgentSkillSection.h"

#include "Look/Palette.h"
#include "ViewModels/Settings/AgentSkillSettingsModel.h"
#include "ViewModels/Settings/SettingsAgentSkillTexts.h"
#include "Views/Form/StatusPill.h"
#include "Views/Settings/SettingsAgentSkillItemBlock.h"
#include "Views/Settings/SettingsLookStyle.h"
#include "Views/Settings/SettingsSection.h"
#include "Views/Settings/SettingsTask.h"
#include "WidgetKit/Card.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/CardMessage.h"
#include "WidgetKit/CardRow.h"
#include "WidgetKit/CardSubRow.h"

#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

using namespace SettingsAgentSkillTexts;

namespace {

// The same 52 as the item blocks' rowInset, so the section's dividers line up with theirs.
constexpr qreal skillSectionRowInset = 52;

// Both confirmations about user-added files in change() share this title.
const QString userFilesTitle = QStringLiteral("Delete Files You Added?");

} // namespace

SettingsAgentSkillSection::SettingsAgentSkillSection(AgentSkillSettingsModel *settings,
                                                     SettingsConfirmation::Ask confirm,
                                                     SettingsChoice::Ask choose,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_confirm(std::move(confirm))
    , m_choose(std::move(choose))
    , m_emptyPill(new StatusPill(QString(), Palette::systemOrange()))
    , m_listMessageDivider(new CardDivider(skillSectionRowInset))
    , m_listMessage(new CardMessage(QString(), Palette::systemRed(), QString()))
    , m_addDivider(new CardDivider(skillSectionRowInset))
    , m_addButton(new QPushButton)
{
    setObjectName(QStringLiteral("agentSkillSection"));
    m_emptyPill->setObjectName(QStringLiteral("skillEmptyPill"));
    // Built in the body because m_emptyRow is declared before m_emptyPill.
    m_emptyRow = new CardRow(QStringLiteral("bolt.horizontal.circle.fill"),
                             {Palette::systemCyan(), Palette::systemBlue()},
                             QStringLiteral("Quillstem CLI Expertise"),
                             QStringLiteral("No installation locations are being managed."),
                             m_emptyPill);
    m_emptyRow->setObjectName(QStringLiteral("skillEmptyRow"));
    m_listMessage->setObjectName(QStringLiteral("skillListMessage"));
    m_addButton->setObjectName(QStringLiteral("addSkillButton"));
    // Queued: the chooser and what follows it run after the press has been handled.
    connect(m_addButton,
            &QPushButton::clicked,
            this,
            &SettingsAgentSkillSection::chooseDestination,
            Qt::QueuedConnection);
    // Built in the body for the same reason: m_addRow is declared before m_addButton.
    m_addRow = new CardSubRow(QStringLiteral("Choose ChatGPT, Claude, or another skills folder."),
                              skillSectionRowInset,
                              m_addButton);
    m_addRow->setObjectName(QStringLiteral("skillAddRow"));
    m_card = new Card;
    m_card->setObjectName(QStringLiteral("agentSkillCard"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsSection::make(
            QStringLiteral("Agent Skill"),
            m_card,
            QStringLiteral("agentSkillCardSection"),
            QStringLiteral("Installs a focused, user-scoped skill for ChatGPT, Claude, or another "
                           "compatible agent. Quillstem tracks each chosen location independently "
                           "so managed copies can be verified, updated, reinstalled, or removed. "
                           "Installing the skill does not grant command access.")));

    // None of the three signals passes anything redraw() needs; it reads the model again in full.
    for (auto signal : {&AgentSkillSettingsModel::installationsChanged,
                        &AgentSkillSettingsModel::errorMessageChanged,
                        &AgentSkillSettingsModel::storageErrorMessageChanged})
        connect(settings, signal, this, &SettingsAgentSkillSection::redraw);
    // The first drawing, so the card has content before any signal arrives.
    redraw();
}

void SettingsAgentSkillSection::redraw()
{
    // If the model has been destroyed, the card keeps its last content.
    if (!m_settings)
        return;
    const QList<AgentSkillInstallationItem> items = m_settings->installations();
    const bool anyWorking = m_settings->isAnyInstallationWorking();

    // The empty row stays in the card, hidden, so the card never deletes it.
    QList<QWidget *> content{m_emptyRow};
    const SettingsStatusLook::Pill emptyPill = emptyListPill(m_settings->isSkillAvailable());
    m_emptyPill->set(emptyPill.title, SettingsLookStyle::color(emptyPill.tint, palette()));

    QSet<QUuid> shown;
    for (const AgentSkillInstallationItem &item : items) {
        // Taken by reference: for a new id, operator[] inserts a null entry and the new block is
        // stored straight into it, so the next redraw finds and reuses it.
        SettingsAgentSkillItemBlock *&block = m_blocks[item.id()];
        if (!block) {
            block = new SettingsAgentSkillItemBlock(item.id());
            // Queued like the add button, so the handler runs after the block's click has
            // returned.
            connect(block,
                    &SettingsAgentSkillItemBlock::removePressed,
                    this,
                    &SettingsAgentSkillSection::pressRemove,
                    Qt::QueuedConnection);
            connect(block,
                    &SettingsAgentSkillItemBlock::stateButtonPressed,
                    this,
                    &SettingsAgentSkillSection::pressStateButton,
                    Qt::QueuedConnection);
        }
        // The list cannot be empty inside the loop, so constFirst() always has an item; only the
        // block whose id matches the first item's id gets no top divider.
        block->display(item, item.id() == items.constFirst().id(), anyWorking);
        content.append(block);
        shown.insert(item.id());
    }
    // Blocks of locations no longer tracked go with the card's next content.
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        if (shown.contains(it.key()))
            ++it;
        else
            it = m_blocks.erase(it);
    }

    // After the blocks, the list message and the add row always close the card in this order.
    content << m_listMessageDivider << m_listMessage << m_addDivider << m_addRow;
    m_card->setContent(content);
    // Shown or hidden once the card holds them: on the first drawing they have no parent yet,
    // and a part shown without one maps as a window of its own for a moment.
    m_emptyRow->setVisible(items.isEmpty());
    // Both the storage error and the model's error go to listMessage, which decides what the
    // single message row shows.
    SettingsLookStyle::showMessage(
            m_listMessageDivider,
            m_listMessage,
            listMessage(m_settings->storageErrorMessage(), m_settings->errorMessage()));
    // The button's look depends on whether the list is empty and on whether the model allows
    // another location.
    SettingsLookStyle::apply(m_addButton,
                             addButton(items.isEmpty(), m_settings->canAddInstallation()));
}

void SettingsAgentSkillSection::chooseDestination()
{
    if (!m_settings)
        return;
    // Whether the ChatGPT and Claude choices are enabled depends on whether the model already has
    // an installation for that target.
    const QList<DestinationChoice> choices
            = destinationChoices(m_settings->hasInstallation(AgentSkillInstallationTarget::chatGPT),
                                 m_settings->hasInstallation(AgentSkillInstallationTarget::claude));
    SettingsChoice choice{QStringLiteral("Install Agent Skill"),
                          QStringLiteral("ChatGPT uses ~/.agents/skills. Claude uses "
                                         "~/.claude/skills. Other lets you choose a skills "
                                         "folder."),
                          {}};
    // The options follow the choices index for index, so the index that comes back picks the
    // matching DestinationChoice.
    for (const DestinationChoice &destination : choices)
        choice.options.append({destination.title, destination.isEnabled});
    // m_choose may run a dialog during which this section is deleted; self is checked afterwards.
    const QPointer<SettingsAgentSkillSection> self(this);
    const std::optional<qsizetype> chosen = m_choose(this, choice);
    // An index outside the list is ignored: with n choices, both -1 and n return without doing
    // anything.
    if (!self || !chosen || *chosen < 0 || *chosen >= choices.size())
        return;
    const DestinationChoice &destination = choices.at(*chosen);
    // A dialog that ignores the disabled state still cannot add a location twice.
    if (!destination.isEnabled)
        return;
    // Other first asks for a parent folder; ChatGPT and Claude are added with no folder.
    if (destination.target == AgentSkillInstallationTarget::other)
        SettingsTask::start(addInChosenFolder());
    else
        SettingsTask::start(add(destination.target, std::nullopt));
}

void SettingsAgentSkillSection::pressStateButton(QUuid id)
{
    if (!m_settings)
        return;
    // The press was queued, so the location may have gone by now; a missing item is ignored.
    const std::optional<AgentSkillInstallationItem> item = m_settings->item(id);
    if (!item)
        return;
    // A conflict needs the user's consent to replace first; every other state starts an
    // unconfirmed install.
    if (item->state.kind == AgentSkillInstallationState::Kind::conflict)
        askReplacement(id);
    else
        SettingsTask::start(change(Change::install, id, false));
}

void SettingsAgentSkillSection::pressRemove(QUuid id)
{
    // locationOf yields nullopt when the item is gone, and removalMessage receives that as it is.
    const SettingsConfirmation confirmation{QStringLiteral("Remove Agent Skill Installation?"),
                                            removalMessage(locationOf(id)),
                                            QStringLiteral("Remove")};
    const QPointer<SettingsAgentSkillSection> self(this);
    // The model is only changed after the user accepts and the section still exists.
    const bool remove = m_confirm(this, confirmation);
    if (self && remove)
        SettingsTask::start(change(Change::remove, id, false));
}

void SettingsAgentSkillSection::askReplacement(QUuid id)
{
    const SettingsConfirmation confirmation{QStringLiteral("Replace Existing Agent Skill?"),
                                            replacementMessage(locationOf(id)),
                                            QStringLiteral("Replace")};
    const QPointer<SettingsAgentSkillSection> self(this);
    const bool replace = m_confirm(this, confirmation);
    if (self && replace)
        SettingsTask::start(change(Change::install, id, true));
}

// Empty both when the model has been destroyed and when the id is no longer tracked.
std::optional<QString> SettingsAgentSkillSection::locationOf(const QUuid &id) const
{
    if (!m_settings)
        return std::nullopt;
    const std::optional<AgentSkillInstallationItem> item = m_settings->item(id);
    if (!item)
        return std::nullopt;
    return item->installation.destinationPath;
}

QCoro::Task<> SettingsAgentSkillSection::add(AgentSkillInstallationTarget target,
                                             std::optional<QUrl> parentDirectory)
{
    // Both pointers are copied into the coroutine frame before the first await, so they can be
    // checked when it resumes.
    const QPointer<SettingsAgentSkillSection> self(this);
    const QPointer<AgentSkillSettingsModel> settings = m_settings;
    if (!settings)
        co_return;
    const AgentSkillAddResult result
            = co_await settings->addInstallation(target, std::move(parentDirectory));
    // Only a replacementRequired result goes further; askReplacement uses the id the model reports
    // in that result.
    if (!self || result.kind != AgentSkillAddResult::Kind::replacementRequired)
        co_return;
    askReplacement(result.id);
}

QCoro::Task<> SettingsAgentSkillSection::addInChosenFolder()
{
    const QPointer<SettingsAgentSkillSection> self(this);
    const QPointer<AgentSkillSettingsModel> settings = m_settings;
    if (!settings)
        co_return;
    // Without a folder there is nothing to add, and the task ends here.
    const std::optional<QUrl> folder = co_await settings->chooseParentDirectory();
    if (!self || !folder)
        co_return;
    // Awaited, so any replacement question that add() asks belongs to this same task.
    co_await add(AgentSkillInstallationTarget::other, folder);
}

QCoro::Task<> SettingsAgentSkillSection::change(Change change, QUuid id, bool confirmed)
{
    const QPointer<SettingsAgentSkillSection> self(this);
    const QPointer<AgentSkillSettingsModel> settings = m_settings;
    if (!settings)
        co_return;
    // The install or the removal is started here and only awaited on the next line.
    QCoro::Task<AgentSkillChangeResult> work = change == Change::install
            ? settings->install(id, confirmed)
            : settings->removeInstallation(id, confirmed);
    const AgentSkillChangeResult result = co_await std::move(work);
    // Any result other than confirmationRequired is left to the model's signals and a redraw.
    if (!self || result.kind != AgentSkillChangeResult::Kind::confirmationRequired)
        co_return;
    // Files a user added inside a managed folder: nothing changed, and the user is told which
    // files the change would delete before it is made.
    const std::optional<QString> location = locationOf(id);
    const SettingsConfirmation confirmation = change == Change::install
            ? SettingsConfirmation{userFilesTitle,
                                   userFilesUpdateMessage(location, result.userFiles),
                                   QStringLiteral("Update")}
            : SettingsConfirmation{userFilesTitle,
                                   userFilesRemovalMessage(location, result.userFiles),
                                   QStringLiteral("Remove")};
    // The files in result.userFiles are named in the message, so the user sees what would be
    // deleted.
    const bool accepted = m_confirm(this, confirmation);
    // this->change names the member function, which the parameter of the same name hides; the
    // second call passes confirmed true.
    if (self && accepted)
        co_await this->change(change, id, true);
}
