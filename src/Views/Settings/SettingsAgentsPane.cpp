/*
 * Builds the Agents pane from the shared models: a card with the control switch, the launcher
 * section, the usage section, the agent skill section and a trust notice, placed in a PaneScaffold
 * with a footer. A PreferenceSettingsModel owned by the pane sits over models.preferences. The
 * switch writes through it, and its changed signal runs showControl(), which sets the switch, its
 * subtitle and whether the trust notice is shown. Each time the pane is shown, both installation
 * models are told to refresh.
 */
#include "SettingsAgentsPane.h"

#include "Look/Palette.h"
#include "ViewModels/Settings/AgentSkillSettingsModel.h"
#include "ViewModels/Settings/CommandLineToolSettingsModel.h"
#include "ViewModels/Settings/PreferenceSettingsModel.h"
#include "ViewModels/Settings/SettingsAgentsTexts.h"
#include "Views/Settings/SettingsAgentSkillSection.h"
#include "Views/Settings/SettingsCopyCommandButton.h"
#include "Views/Settings/SettingsLauncherSection.h"
#include "Views/Settings/SettingsSection.h"
#include "WidgetKit/Card.h"
#include "WidgetKit/CardRow.h"
#include "WidgetKit/NoticeCard.h"
#include "WidgetKit/PaneScaffold.h"
#include "WidgetKit/StatusFooter.h"
#include "WidgetKit/TextBlock.h"
#include "WidgetKit/ToggleRow.h"

#include <QVBoxLayout>

SettingsAgentsPane::SettingsAgentsPane(const SettingsWindowModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
    , m_preferences(new PreferenceSettingsModel(models.preferences, this))
{
    setObjectName(QStringLiteral("settingsAgentsPane"));
    // Created before the scaffold so it can go into its list; showControl() sets whether it is
    // shown.
    m_trustNotice = new NoticeCard(
            QStringLiteral("exclamationmark.shield.fill"),
            Palette::systemOrange(),
            QStringLiteral("Command line runs skip the trust prompt"),
            QStringLiteral("Agent runs proceed for trusted and untrusted projects alike. Only give "
                           "agents configurations whose code you are willing to execute."));
    m_trustNotice->setObjectName(QStringLiteral("trustNotice"));
    auto *footer = new StatusFooter(
            QStringLiteral("Command-line and agent settings are stored on this computer."), false);
    footer->setObjectName(QStringLiteral("agentsFooter"));
    // The braced list is evaluated left to right, so controlCard() sets m_controlRow before
    // showControl() reads it below.
    auto *scaffold = new PaneScaffold(
            QStringLiteral("Agents"),
            QStringLiteral("Allow command-line control and manage Quillstem’s helper and agent "
                           "skill installations."),
            true,
            540,
            {controlCard(),
             new SettingsLauncherSection(
                     m_models.commandLineToolSettings, m_preferences, m_models.confirm),
             usageSection(),
             new SettingsAgentSkillSection(
                     m_models.agentSkillSettings, m_models.confirm, m_models.choose),
             m_trustNotice},
            footer);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    connect(m_preferences,
            &PreferenceSettingsModel::allowsCommandLineControlChanged,
            this,
            &SettingsAgentsPane::showControl);
    // Called once by hand so the switch and the notice match the stored value before any change is
    // signalled.
    showControl();
}

QWidget *SettingsAgentsPane::controlCard()
{
    // Created off, and left to showControl() to set from the preferences.
    m_controlRow = new ToggleRow(QStringLiteral("network.badge.shield.half.filled"),
                                 {Palette::systemBlue(), Palette::systemCyan()},
                                 QStringLiteral("Allow agent and command-line control"),
                                 QString(),
                                 false);
    m_controlRow->setObjectName(QStringLiteral("controlRow"));
    // The preferences publish first and write only a changed value.
    connect(m_controlRow,
            &ToggleRow::toggledByUser,
            m_preferences,
            &PreferenceSettingsModel::setAllowsCommandLineControl);
    // A card holding the switch row alone.
    auto *card = new Card({m_controlRow});
    card->setObjectName(QStringLiteral("controlCard"));
    return card;
}

QWidget *SettingsAgentsPane::usageSection()
{
    auto *copy = new SettingsCopyCommandButton(m_models.sleep);
    copy->setObjectName(QStringLiteral("copyCommandButton"));
    auto *row = new CardRow(
            QStringLiteral("chevron.left.forwardslash.chevron.right"),
            {Palette::systemGreen(), Palette::systemTeal()},
            SettingsCopyCommandButton::command(),
            QStringLiteral("Show every command available to terminals and authorized agents."),
            copy);
    row->setObjectName(QStringLiteral("usageRow"));
    // Selectable so the command can be copied from the text as well as with the button.
    row->titleText()->setSelectable(true);
    row->subtitleText()->setSelectable(true);
    return SettingsSection::make(
            QStringLiteral("Usage"), new Card({row}), QStringLiteral("usageSection"));
}

void SettingsAgentsPane::showEvent(QShowEvent *event)
{
    // The base handler runs first; then both models reread their state, so changes made while the
    // pane was hidden show up.
    QWidget::showEvent(event);
    m_models.commandLineToolSettings->refresh();
    m_models.agentSkillSettings->refresh();
}

void SettingsAgentsPane::showControl()
{
    // The switch, its subtitle and the notice all follow this one value.
    const bool allows = m_preferences->allowsCommandLineControl();
    m_controlRow->setOn(allows);
    m_controlRow->setSubtitle(SettingsAgentsTexts::controlSubtitle(allows));
    m_trustNotice->setVisible(allows);
}
