/*
 * Builds the rows of one tracked skill location once and re-fills them on every redraw through
 * display(), which only changes texts, colours, visibility and enabled states and never adds or
 * removes a widget, so one block can be kept per id for as long as the location is tracked. The
 * constructor creates every part up front and stacks them in a fixed order. The two buttons emit
 * signals that carry the block's id and do nothing else.
 */
#include "SettingsAgentSkillItemBlock.h"

#include "Look/Palette.h"
#include "ViewModels/Settings/SettingsAgentSkillTexts.h"
#include "Views/Form/StatusPill.h"
#include "Views/Settings/SettingsLookStyle.h"
#include "WidgetKit/BusyIndicator.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/CardMessage.h"
#include "WidgetKit/CardRow.h"
#include "WidgetKit/CardSubRow.h"
#include "WidgetKit/ControlStates.h"
#include "WidgetKit/TextBlock.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Inset of the dividers inside a block and of its action row; the section uses the same 52 for its
// own rows, so their lines match.
constexpr qreal rowInset = 52;
// Between two locations the line runs under the badge too.
constexpr qreal blockInset = 14;

} // namespace

SettingsAgentSkillItemBlock::SettingsAgentSkillItemBlock(QUuid id, QWidget *parent)
    : QWidget(parent)
    , m_id(id)
    , m_topDivider(new CardDivider(blockInset))
    , m_pill(new StatusPill(QString(), Palette::systemOrange()))
    , m_stateMessageDivider(new CardDivider(rowInset))
    , m_stateMessage(new CardMessage(QString(), Palette::systemBlue(), QString()))
    , m_errorDivider(new CardDivider(rowInset))
    , m_error(new CardMessage(QString(), Palette::systemRed(), QString()))
    , m_busy(new BusyIndicator)
    , m_remove(new QPushButton(QStringLiteral("Remove…")))
    , m_stateButton(new QPushButton)
{
    // The id goes into the object name, so every block on the card has a distinct name.
    setObjectName(QStringLiteral("skillItem-") + id.toString(QUuid::WithoutBraces));
    m_topDivider->setObjectName(QStringLiteral("skillItemDivider"));
    m_pill->setObjectName(QStringLiteral("skillItemPill"));
    // Built here and not in the initializer list: m_row is declared before m_pill, so in the list
    // it would be constructed before the pill it shows.
    m_row = new CardRow(QString(), {}, QString(), QString(), m_pill);
    m_row->setObjectName(QStringLiteral("skillItemRow"));
    // Selectable so the agent's name and the destination path can be copied.
    m_row->titleText()->setSelectable(true);
    m_row->subtitleText()->setSelectable(true);
    m_stateMessage->setObjectName(QStringLiteral("skillStateMessage"));
    m_error->setObjectName(QStringLiteral("skillItemError"));
    m_busy->setObjectName(QStringLiteral("skillItemProgress"));
    m_remove->setObjectName(QStringLiteral("removeSkillButton"));
    ControlStates::makeDestructive(m_remove);
    m_stateButton->setObjectName(QStringLiteral("skillStateButton"));
    // Only the id is sent; the section looks the item up again when it acts.
    connect(m_remove, &QPushButton::clicked, this, [this] { Q_EMIT removePressed(m_id); });
    connect(m_stateButton, &QPushButton::clicked, this, [this] {
        Q_EMIT stateButtonPressed(m_id);
    });

    // The button strip is built here because m_actionRow is declared before m_busy, m_remove and
    // m_stateButton, which it must already hold.
    auto *buttons = new QWidget;
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(8);
    buttonLayout->addWidget(m_busy);
    buttonLayout->addWidget(m_remove);
    buttonLayout->addWidget(m_stateButton);
    m_actionRow = new CardSubRow(QString(), rowInset, buttons);
    m_actionRow->setObjectName(QStringLiteral("skillActionRow"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The unnamed divider has no member, so it is always shown and always separates the action row
    // from what is above it.
    for (QWidget *part : {static_cast<QWidget *>(m_topDivider),
                          static_cast<QWidget *>(m_row),
                          static_cast<QWidget *>(m_stateMessageDivider),
                          static_cast<QWidget *>(m_stateMessage),
                          static_cast<QWidget *>(m_errorDivider),
                          static_cast<QWidget *>(m_error),
                          static_cast<QWidget *>(new CardDivider(rowInset)),
                          static_cast<QWidget *>(m_actionRow)})
        layout->addWidget(part);
}

void SettingsAgentSkillItemBlock::display(const AgentSkillInstallationItem &item,
                                          bool isFirst,
                                          bool isAnyInstallationWorking)
{
    using namespace SettingsAgentSkillTexts;
    // Every block but the first has a divider above it.
    m_topDivider->setVisible(!isFirst);

    const TargetLook target = targetLook(item.installation.target);
    m_row->setSymbol(target.symbol, SettingsLookStyle::colors(target.iconColors, palette()));
    m_row->setTitle(target.title);
    m_row->setSubtitle(item.installation.destinationPath);
    // The pill's title and tint come only from the state.
    const SettingsStatusLook::Pill pill = itemPill(item.state);
    m_pill->set(pill.title, SettingsLookStyle::color(pill.tint, palette()));

    SettingsLookStyle::showMessage(
            m_stateMessageDivider, m_stateMessage, itemStateMessage(item.state));
    // With no errorMessage on the item, nullopt is passed for the error row.
    SettingsLookStyle::showMessage(
            m_errorDivider,
            m_error,
            item.errorMessage ? std::optional(SettingsStatusLook::errorMessage(*item.errorMessage))
                              : std::nullopt);

    m_actionRow->setLabel(itemStatusLabel(item.state, item.isWorking));
    m_busy->setVisible(item.isWorking);
    // Remove is disabled while any location is working, not only this one.
    m_remove->setEnabled(!isAnyInstallationWorking);
    const std::optional<SettingsStatusLook::Button> button
            = itemStateButton(item.state, isAnyInstallationWorking);
    // The old button look is left in place when there is no button, since the button is then
    // hidden.
    if (button)
        SettingsLookStyle::apply(m_stateButton, *button);
    m_stateButton->setVisible(button.has_value());
}
