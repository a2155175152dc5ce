/*
 * Builds the Command Line Tool section as a single card: the launcher row with its status pill,
 * two reusable message slots that each have a divider, and an action row holding a busy indicator,
 * an Uninstall button and a main button. The constructor creates every widget once. It then
 * connects the launcher model's three change signals, and the preference for command-line control,
 * to redraw. redraw rebuilds the pill, messages, label and buttons from the models' current values
 * through SettingsAgentsTexts. Button presses only start model tasks through SettingsTask, so the
 * section learns of progress solely through those signals.
 */
#include "SettingsLauncherSection.h"

#include "Look/Palette.h"
#include "ViewModels/Settings/CommandLineToolSettingsModel.h"
#include "ViewModels/Settings/PreferenceSettingsModel.h"
#include "ViewModels/Settings/SettingsAgentsTexts.h"
#include "Views/Form/StatusPill.h"
#include "Views/Settings/SettingsLookStyle.h"
#include "Views/Settings/SettingsSection.h"
#include "Views/Settings/SettingsTask.h"
#include "WidgetKit/BusyIndicator.h"
#include "WidgetKit/Card.h"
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

// A conflict or update note, then an error: never more than two rows at once.
constexpr int messageSlots = 2;
// Shared by every divider and by the action sub-row, so all of them start at the same horizontal
// offset inside the card.
constexpr qreal launcherRowInset = 52;

} // namespace

SettingsLauncherSection::SettingsLauncherSection(CommandLineToolSettingsModel *settings,
                                                 PreferenceSettingsModel *preferences,
                                                 SettingsConfirmation::Ask confirm,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_preferences(preferences)
    , m_confirm(std::move(confirm))
{
    setObjectName(QStringLiteral("commandLineToolSection"));
    // Starts with an empty title. redraw sets its title and colour, but only once the preferences
    // are available; until then it stays empty and orange.
    m_pill = new StatusPill(QString(), Palette::systemOrange());
    m_pill->setObjectName(QStringLiteral("launcherPill"));
    // The subtitle is the installation path read once here. redraw never updates it, so it does
    // not follow later changes to the URL.
    auto *launcherRow = new CardRow(QStringLiteral("terminal.fill"),
                                    {Palette::systemIndigo(), Palette::systemPurple()},
                                    QStringLiteral("Managed Launcher"),
                                    settings->installationURL().toLocalFile(),
                                    m_pill);
    launcherRow->setObjectName(QStringLiteral("launcherRow"));
    launcherRow->titleText()->setSelectable(true);
    launcherRow->subtitleText()->setSelectable(true);

    // The card's rows run in this order: the launcher row, then a divider and message pair for
    // each slot, then a divider and the action row. With two slots that makes 7 rows.
    QList<QWidget *> rows{launcherRow};
    for (int slot = 0; slot < messageSlots; ++slot) {
        auto *divider = new CardDivider(launcherRowInset);
        // Each slot starts empty. showMessage later gives it its symbol, tint and text, or hides
        // it together with its divider.
        auto *message = new CardMessage(QString(), Palette::systemRed(), QString());
        message->setObjectName(QStringLiteral("launcherMessage%1").arg(slot));
        m_messageDividers.append(divider);
        m_messages.append(message);
        rows << divider << message;
    }

    m_busy = new BusyIndicator;
    m_busy->setObjectName(QStringLiteral("launcherProgress"));
    m_uninstall = new QPushButton(QStringLiteral("Uninstall"));
    m_uninstall->setObjectName(QStringLiteral("uninstallLauncherButton"));
    ControlStates::makeDestructive(m_uninstall);
    // m_settings is a QPointer, so a click after the model is gone does nothing. The task is
    // started and never awaited.
    connect(m_uninstall, &QPushButton::clicked, this, [this] {
        if (m_settings)
            SettingsTask::start(m_settings->uninstall());
    });
    m_mainButton = new QPushButton;
    m_mainButton->setObjectName(QStringLiteral("launcherButton"));
    connect(m_mainButton, &QPushButton::clicked, this, &SettingsLauncherSection::pressMainButton);
    auto *buttons = new QWidget;
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(8);
    buttonLayout->addWidget(m_busy);
    buttonLayout->addWidget(m_uninstall);
    buttonLayout->addWidget(m_mainButton);
    // The label starts empty. redraw fills it from the state, whether work is running, and whether
    // command-line control is allowed.
    m_actionRow = new CardSubRow(QString(), launcherRowInset, buttons);
    m_actionRow->setObjectName(QStringLiteral("launcherActionRow"));
    rows << new CardDivider(launcherRowInset) << m_actionRow;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsSection::make(
            QStringLiteral("Command Line Tool"),
            new Card(rows),
            QStringLiteral("commandLineToolCard"),
            QStringLiteral("Quillstem installs only a managed launcher in /usr/local/bin. It finds "
                           "the current app after moves and updates, then runs the "
                           "version-matched bundled command. You may be asked for an "
                           "administrator password.")));

    // All three signals lead to the same full redraw, which reads every value again, so the order
    // in which they fire does not matter.
    for (auto signal : {&CommandLineToolSettingsModel::stateChanged,
                        &CommandLineToolSettingsModel::isWorkingChanged,
                        &CommandLineToolSettingsModel::errorMessageChanged})
        connect(settings, signal, this, &SettingsLauncherSection::redraw);
    connect(preferences,
            &PreferenceSettingsModel::allowsCommandLineControlChanged,
            this,
            &SettingsLauncherSection::redraw);
    // Draws the current state once, because no signal fires until something changes.
    redraw();
}

void SettingsLauncherSection::redraw()
{
    // If either model is gone or the preferences are unavailable, every widget keeps what it
    // showed last.
    if (!m_settings || !m_preferences || !m_preferences->isAvailable())
        return;
    const CommandLineToolInstallationState state = m_settings->state();
    const bool working = m_settings->isWorking();
    const SettingsStatusLook::Pill pill = SettingsAgentsTexts::launcherPill(state);
    m_pill->set(pill.title, SettingsLookStyle::color(pill.tint, palette()));

    const QList<SettingsStatusLook::Message> messages
            = SettingsAgentsTexts::launcherMessages(state, m_settings->errorMessage());
    // Slots are filled in order. One message fills slot 0 and hides slot 1 with its divider.
    // Messages beyond messageSlots are not shown.
    for (int slot = 0; slot < messageSlots; ++slot)
        SettingsLookStyle::showMessage(m_messageDividers.at(slot),
                                       m_messages.at(slot),
                                       slot < messages.size() ? std::optional(messages.at(slot))
                                                              : std::nullopt);

    m_actionRow->setLabel(SettingsAgentsTexts::launcherStatusLabel(
            state, working, m_preferences->allowsCommandLineControl()));
    // While work runs, the busy indicator shows and Uninstall stays visible but cannot be pressed.
    m_busy->setVisible(working);
    m_uninstall->setVisible(SettingsAgentsTexts::showsUninstall(state));
    m_uninstall->setEnabled(!working);
    SettingsLookStyle::apply(m_mainButton, SettingsAgentsTexts::launcherMainButton(state, working));
}

void SettingsLauncherSection::pressMainButton()
{
    if (!m_settings)
        return;
    // When the state needs no question, the install runs at once without replacement
    // (install(false)).
    if (!SettingsAgentsTexts::mainButtonAsksFirst(m_settings->state())) {
        SettingsTask::start(m_settings->install(false));
        return;
    }
    const SettingsConfirmation confirmation{QStringLiteral("Replace Existing Command?"),
                                            SettingsAgentsTexts::launcherReplacementMessage(
                                                    m_settings->installationURL().toLocalFile()),
                                            QStringLiteral("Replace")};
    // m_confirm runs while the section waits for the answer. self reports afterwards whether the
    // section was deleted in the meantime, and it is checked before m_settings is read.
    const QPointer<SettingsLauncherSection> self(this);
    const bool replace = m_confirm(this, confirmation);
    if (self && replace && m_settings)
        SettingsTask::start(m_settings->install(true));
}
