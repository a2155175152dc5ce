/*
 * Builds the General settings pane. It holds a card with the dock and launch-at-login switches and
 * an approval row, a notice for login errors, two shortcut recorder rows, and a project-trust
 * reset. Switch toggles write to the preference and launch-at-login models, and their change
 * signals redraw the switches through showDockPreference and showLoginStatus. The launch-at-login
 * model is re-read each time the pane is shown and when the application becomes active while the
 * pane is visible. The trust reset runs only after the shared confirmation returns true.
 */
#include "SettingsGeneralPane.h"

#include "Look/Palette.h"
#include "Models/KeyboardShortcutName.h"
#include "ViewModels/Settings/LaunchAtLoginSettingsModel.h"
#include "ViewModels/Settings/PreferenceSettingsModel.h"
#include "ViewModels/Settings/SettingsGeneralTexts.h"
#include "Views/Settings/KeyboardShortcutRecorderRow.h"
#include "Views/Settings/SettingsDimEffect.h"
#include "Views/Settings/SettingsSection.h"
#include "Views/Settings/SettingsWarningLine.h"
#include "WidgetKit/Card.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/CardRow.h"
#include "WidgetKit/CardSubRow.h"
#include "WidgetKit/NoticeCard.h"
#include "WidgetKit/PaneScaffold.h"
#include "WidgetKit/StatusFooter.h"
#include "WidgetKit/ToggleRow.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The shared warning symbol used for the login error notice.
const QString warningSymbol = QStringLiteral("exclamationmark.triangle.fill");

} // namespace

SettingsGeneralPane::SettingsGeneralPane(const SettingsWindowModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
    , m_preferences(new PreferenceSettingsModel(models.preferences, this))
{
    setObjectName(QStringLiteral("settingsGeneralPane"));
    PreferenceSettingsModel *preferences = m_preferences;
    LaunchAtLoginSettingsModel *login = m_models.launchAtLoginSettings;

    m_dockRow = new ToggleRow(QStringLiteral("dock.rectangle"),
                              {Palette::white(0.68), Palette::white(0.42)},
                              QStringLiteral("Show Quillstem in the Dock"),
                              QString(),
                              false);
    m_dockRow->setObjectName(QStringLiteral("dockRow"));
    m_loginRow = new ToggleRow(QStringLiteral("power"),
                               {Palette::systemGreen(), Palette::systemTeal()},
                               QStringLiteral("Launch Quillstem at login"),
                               QString(),
                               false);
    m_loginRow->setObjectName(QStringLiteral("loginRow"));
    m_approvalDivider = new CardDivider(52);
    // The approval row shows a fixed caption and a button that asks the login model to open the
    // desktop's startup settings. The row is hidden unless showLoginStatus finds a status that
    // needs it.
    m_approvalRow = new CardSubRow(
            std::nullopt,
            52,
            SettingsWarningLine::make(
                    QStringLiteral("Switched off in the desktop's startup applications."),
                    QStringLiteral("Open Autostart Folder…"),
                    QStringLiteral("Open the folder of the desktop's startup entries, where "
                                   "Quillstem's can be switched back on."),
                    QStringLiteral("openLoginItemsButton"),
                    [login] { login->openSystemSettings(); }));
    m_approvalRow->setObjectName(QStringLiteral("approvalRow"));
    // The approval divider and row are added to the card here, but showLoginStatus decides whether
    // they are shown.
    auto *presenceCard = new Card(
            {m_dockRow, new CardDivider(52), m_loginRow, m_approvalDivider, m_approvalRow});

    m_loginError = new NoticeCard(warningSymbol,
                                  Palette::systemOrange(),
                                  QStringLiteral("Couldn’t update login item"),
                                  QString());
    m_loginError->setObjectName(QStringLiteral("loginErrorNotice"));

    // Each recorder row gets the shortcut store and one shortcut name. Recording and saving happen
    // inside the row, so no signals are connected here.
    auto *toggleRun = new KeyboardShortcutRecorderRow(
            QStringLiteral("playpause.fill"),
            {Palette::systemGreen(), Palette::systemTeal()},
            QStringLiteral("Start or stop the active run"),
            QStringLiteral("Works system-wide while Quillstem is open."),
            KeyboardShortcutName::toggleRun(),
            m_models.shortcuts);
    auto *showConfiguration = new KeyboardShortcutRecorderRow(
            QStringLiteral("macwindow"),
            {Palette::systemBlue(), Palette::systemCyan()},
            QStringLiteral("Show configuration window"),
            QStringLiteral("Bring the configuration editor to the front from any app."),
            KeyboardShortcutName::showConfiguration(),
            m_models.shortcuts);
    auto *shortcuts
            = SettingsSection::make(QStringLiteral("Keyboard Shortcuts"),
                                    new Card({toggleRun, new CardDivider(52), showConfiguration}),
                                    QStringLiteral("shortcutsSection"));

    // The button only opens the confirmation. The reset itself runs in confirmProjectTrustReset.
    auto *reset = new QPushButton(QStringLiteral("Reset Project Trust…"));
    reset->setObjectName(QStringLiteral("resetProjectTrustButton"));
    reset->setToolTip(QStringLiteral("Forget every project previously trusted through Quillstem."));
    connect(reset, &QPushButton::clicked, this, &SettingsGeneralPane::confirmProjectTrustReset);
    auto *safety = SettingsSection::make(
            QStringLiteral("Safety"),
            new Card({new CardRow(
                    QStringLiteral("checkmark.shield.fill"),
                    {Palette::systemOrange(), Palette::systemRed()},
                    QStringLiteral("Project Trust"),
                    QStringLiteral("Forget every project previously approved through Quillstem. "
                                   "You’ll be asked again before its next interactive build and "
                                   "run."),
                    reset)}),
            QStringLiteral("safetySection"));

    auto *scaffold = new PaneScaffold(
            QStringLiteral("General"),
            QStringLiteral(
                    "Control how Quillstem appears, starts, and trusts projects on this computer."),
            true,
            540,
            {presenceCard, m_loginError, shortcuts, safety},
            new StatusFooter(QStringLiteral("General settings are stored on this computer."),
                             false));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // User toggles write to the models. The switches change back only through the models' signals,
    // so a write the model refuses is not shown as done.
    connect(m_dockRow,
            &ToggleRow::toggledByUser,
            preferences,
            &PreferenceSettingsModel::setShowsDockIcon);
    connect(preferences,
            &PreferenceSettingsModel::showsDockIconChanged,
            this,
            &SettingsGeneralPane::showDockPreference);
    connect(m_loginRow, &ToggleRow::toggledByUser, login, &LaunchAtLoginSettingsModel::setEnabled);
    // Status and error changes both redraw the whole login area: the switch, the approval row and
    // the notice.
    connect(login,
            &LaunchAtLoginSettingsModel::statusChanged,
            this,
            &SettingsGeneralPane::showLoginStatus);
    connect(login,
            &LaunchAtLoginSettingsModel::errorMessageChanged,
            this,
            &SettingsGeneralPane::showLoginStatus);
    // An approval given in the desktop's settings shows as soon as the user comes back.
    connect(qGuiApp,
            &QGuiApplication::applicationStateChanged,
            this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive && isVisible())
                    m_models.launchAtLoginSettings->refresh();
            });
    // Fills the switches and the login area once with the current state, because the signals fire
    // only on later changes.
    showDockPreference();
    showLoginStatus();
}

void SettingsGeneralPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_models.launchAtLoginSettings->refresh();
}

void SettingsGeneralPane::showDockPreference()
{
    const bool shows = m_preferences->showsDockIcon();
    m_dockRow->setOn(shows);
    // The dock subtitle is fixed and does not depend on the switch's state.
    m_dockRow->setSubtitle(SettingsGeneralTexts::dockSubtitle());
}

void SettingsGeneralPane::showLoginStatus()
{
    LaunchAtLoginSettingsModel *login = m_models.launchAtLoginSettings;
    const LaunchAtLoginService::Status status = login->status();
    // The switch shows the model's enabled state, but the status decides whether the switch can be
    // used.
    m_loginRow->setOn(login->isEnabled());
    m_loginRow->setSubtitle(SettingsGeneralTexts::loginSubtitle(status));
    const bool enabled = SettingsGeneralTexts::isLoginSwitchEnabled(status);
    // A disabled switch is also dimmed to grey, so it reads as unavailable rather than off. It is
    // undimmed again once the status allows changes.
    m_loginRow->setEnabled(enabled);
    SettingsDimEffect::apply(m_loginRow, !enabled);
    const bool approval = SettingsGeneralTexts::showsApprovalRow(status);
    m_approvalDivider->setVisible(approval);
    m_approvalRow->setVisible(approval);
    // With no error, the message is emptied and the notice is hidden.
    const std::optional<QString> error = login->errorMessage();
    m_loginError->setTexts(QStringLiteral("Couldn’t update login item"), error.value_or(QString()));
    m_loginError->setVisible(error.has_value());
}

void SettingsGeneralPane::confirmProjectTrustReset()
{
    const SettingsConfirmation confirmation{
            QStringLiteral("Reset Project Trust?"),
            QStringLiteral("Quillstem will ask for confirmation again before each previously "
                           "trusted project’s next interactive build and run. No project files or "
                           "saved configurations will be changed."),
            QStringLiteral("Reset Project Trust")};
    // The reset action is optional. Without one, confirming does nothing.
    if (m_models.confirm(this, confirmation) && m_models.resetProjectTrustAction)
        m_models.resetProjectTrustAction();
}
