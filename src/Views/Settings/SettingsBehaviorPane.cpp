/*
 * Builds the Behavior settings pane, which has three sections for run progress, failure
 * notifications and run history, plus a run-history error notice and a status footer. The section
 * builders create the widgets and keep pointers to them in members. The three show methods read
 * the preference, notification and history models and push their state into those widgets, and
 * each runs again when its model signals a change. The pointers must be set before any show method
 * runs. The models are refreshed each time the pane is shown and whenever the application becomes
 * active.
 */
#include "SettingsBehaviorPane.h"

#include "Look/Palette.h"
#include "ViewModels/Settings/FailureNotificationSettingsModel.h"
#include "ViewModels/Settings/PreferenceSettingsModel.h"
#include "ViewModels/Settings/RunHistorySettingsModel.h"
#include "ViewModels/Settings/SettingsBehaviorTexts.h"
#include "Views/Settings/SettingsSection.h"
#include "Views/Settings/SettingsTask.h"
#include "Views/Settings/SettingsWarningLine.h"
#include "WidgetKit/Card.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/CardRow.h"
#include "WidgetKit/CardSubRow.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/NoticeCard.h"
#include "WidgetKit/PaneScaffold.h"
#include "WidgetKit/StatusFooter.h"
#include "WidgetKit/TextBlock.h"
#include "WidgetKit/ToggleRow.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {

// Makes the right-hand value of a history row with empty text; showRunHistory fills it. Callers
// pass the object name, so each value can be told apart by name.
TextBlock *trailingValue(const QString &objectName)
{
    auto *text = new TextBlock(QString(), KitStyle::bodyFont(), TextBlock::Tone::secondary);
    text->setObjectName(objectName);
    return text;
}

} // namespace

// m_preferences wraps models.preferences and is parented to the pane, so its signals and lifetime
// stay with this pane.
SettingsBehaviorPane::SettingsBehaviorPane(const SettingsWindowModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
    , m_preferences(new PreferenceSettingsModel(models.preferences, this))
{
    setObjectName(QStringLiteral("settingsBehaviorPane"));
    // The notice is created here because the scaffold takes it as a ready widget. Its message and
    // visibility are set only in showRunHistory.
    m_historyError = new NoticeCard(QStringLiteral("exclamationmark.triangle.fill"),
                                    Palette::systemOrange(),
                                    QStringLiteral("Couldn’t update run history"),
                                    QString());
    m_historyError->setObjectName(QStringLiteral("historyErrorNotice"));
    m_footer = new StatusFooter(QString(), false);
    m_footer->setObjectName(QStringLiteral("behaviorFooter"));
    // A braced list is evaluated left to right, so the three sections are built in display order.
    // That also sets every member pointer before the connections and the first show calls below.
    auto *scaffold = new PaneScaffold(
            QStringLiteral("Behavior"),
            QStringLiteral("Choose how runs report progress, failures, and retained history."),
            true,
            540,
            {runProgressSection(), notificationsSection(), runHistorySection(), m_historyError},
            m_footer);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // Preference changes made anywhere, not just in this pane, redraw the matching section. The
    // warnings switch is redrawn in showPresentation too, so this signal also updates it.
    connect(m_preferences,
            &PreferenceSettingsModel::runProgressChanged,
            this,
            &SettingsBehaviorPane::showPresentation);
    connect(m_preferences,
            &PreferenceSettingsModel::failureNotificationsEnabledChanged,
            this,
            &SettingsBehaviorPane::showNotifications);
    // A change in the desktop's permission alone can show or hide the blocked row, so it redraws
    // the notifications section as well.
    connect(m_models.notificationSettings,
            &FailureNotificationSettingsModel::authorizationStatusChanged,
            this,
            &SettingsBehaviorPane::showNotifications);
    RunHistorySettingsModel *history = m_models.runHistorySettings;
    // All four history signals lead to one method, which redraws the whole history section and the
    // footer. A change to any single value therefore leaves nothing stale.
    for (auto signal : {&RunHistorySettingsModel::recordCountChanged,
                        &RunHistorySettingsModel::storageByteCountChanged,
                        &RunHistorySettingsModel::isRunActiveChanged,
                        &RunHistorySettingsModel::errorMessageChanged})
        connect(history, signal, this, &SettingsBehaviorPane::showRunHistory);
    // Coming back to the application can mean the user changed notification permission or the
    // history elsewhere. The models are re-read on every activation.
    connect(qGuiApp,
            &QGuiApplication::applicationStateChanged,
            this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    refreshModels();
            });
    // Fills every section once with the current state, because the signals above fire only on
    // later changes.
    showPresentation();
    showNotifications();
    showRunHistory();
}

QWidget *SettingsBehaviorPane::runProgressSection()
{
    // Each item shows a title and carries the presentation's wire text as item data.
    // showPresentation finds the selected item by that text, not by its position.
    m_presentationPicker = new QComboBox;
    m_presentationPicker->setObjectName(QStringLiteral("presentationPicker"));
    m_presentationPicker->setAccessibleName(QStringLiteral("Show run progress"));
    m_presentationPicker->setFixedWidth(150);
    for (RunProgressPresentation presentation : allRunProgressPresentations())
        m_presentationPicker->addItem(SettingsBehaviorTexts::presentationTitle(presentation),
                                      toWireText(presentation));
    // QComboBox emits activated only for the user's choice, so the setCurrentIndex call in
    // showPresentation does not write back into the preference. Data that doesn't parse gives an
    // empty optional, and nothing is stored.
    connect(m_presentationPicker, &QComboBox::activated, this, [this](int index) {
        const auto presentation
                = parseRunProgressPresentation(m_presentationPicker->itemData(index).toString());
        if (presentation)
            m_preferences->setRunProgressPresentation(*presentation);
    });
    // The picker sits in the row's trailing slot. The subtitle starts empty and showPresentation
    // fills it for the chosen presentation.
    m_presentationRow = new CardRow(QStringLiteral("rectangle.inset.filled.and.person.filled"),
                                    {Palette::systemPurple(), Palette::systemIndigo()},
                                    QStringLiteral("Show run progress"),
                                    QString(),
                                    m_presentationPicker);
    m_presentationRow->setObjectName(QStringLiteral("presentationRow"));
    m_warningsRow = new ToggleRow(QStringLiteral("exclamationmark.triangle.fill"),
                                  {Palette::systemYellow(), Palette::systemOrange()},
                                  QStringLiteral("Show build warnings"),
                                  QString(),
                                  false);
    m_warningsRow->setObjectName(QStringLiteral("buildWarningsRow"));
    m_warningsRow->setToolTip(QStringLiteral(
            "Show warning counts and the Warnings filter in the run progress window."));
    // The switch writes straight to the preference model. Its on state and subtitle come back
    // through showPresentation.
    connect(m_warningsRow,
            &ToggleRow::toggledByUser,
            m_preferences,
            &PreferenceSettingsModel::setShowsBuildWarningsInRunProgress);
    return SettingsSection::make(QStringLiteral("Run Progress"),
                                 new Card({m_presentationRow, new CardDivider(52), m_warningsRow}),
                                 QStringLiteral("runProgressSection"));
}

QWidget *SettingsBehaviorPane::notificationsSection()
{
    m_notificationsRow = new ToggleRow(QStringLiteral("bell.badge.fill"),
                                       {Palette::systemRed(), Palette::systemOrange()},
                                       QStringLiteral("Notify when a run fails"),
                                       QString(),
                                       false);
    m_notificationsRow->setObjectName(QStringLiteral("notificationsRow"));
    // The preference is stored first, in either direction. The authorization request runs as a
    // detached task, and its outcome arrives through authorizationStatusChanged.
    connect(m_notificationsRow, &ToggleRow::toggledByUser, this, [this](bool enabled) {
        m_preferences->setFailureNotificationsEnabled(enabled);
        // Turning notifications on is what brings up the desktop's permission question.
        if (enabled)
            SettingsTask::start(m_models.notificationSettings->requestAuthorizationIfNeeded());
    });
    // The divider and the blocked row are shown and hidden together in showNotifications, so the
    // card never ends with a stray divider.
    m_blockedDivider = new CardDivider(52);
    FailureNotificationSettingsModel *notifications = m_models.notificationSettings;
    // The caption starts with the text for a denied status. showNotifications replaces it with the
    // text for the current status each time it runs.
    m_blockedRow = new CardSubRow(
            std::nullopt,
            52,
            SettingsWarningLine::make(
                    SettingsBehaviorTexts::blockedCaption(
                            FailureNotificationAuthorizationStatus::denied),
                    QStringLiteral("Open Notification Settings…"),
                    QStringLiteral("Open the desktop's notification settings so Quillstem "
                                   "notifications can be allowed."),
                    QStringLiteral("openNotificationSettingsButton"),
                    [notifications = QPointer(notifications)] {
                        // The model is held through a QPointer, so a click after the model is gone
                        // does nothing instead of reaching a deleted object.
                        if (notifications)
                            notifications->openSystemSettings();
                    }));
    m_blockedRow->setObjectName(QStringLiteral("notificationsBlockedRow"));
    return SettingsSection::make(QStringLiteral("Notifications"),
                                 new Card({m_notificationsRow, m_blockedDivider, m_blockedRow}),
                                 QStringLiteral("notificationsSection"));
}

// Both value labels are kept in members for showRunHistory. The two buttons share one row, and the
// stretch keeps them on its left.
QWidget *SettingsBehaviorPane::runHistorySection()
{
    m_recordCount = trailingValue(QStringLiteral("retainedRunsValue"));
    m_storageSize = trailingValue(QStringLiteral("storageUsedValue"));
    auto *reveal = new QPushButton(QStringLiteral("Reveal Logs…"));
    reveal->setObjectName(QStringLiteral("revealLogsButton"));
    // Revealing the logs goes straight to the model. Clearing goes through confirmHistoryClear, so
    // it always asks first.
    connect(reveal,
            &QPushButton::clicked,
            m_models.runHistorySettings,
            &RunHistorySettingsModel::revealLogs);
    m_clearButton = new QPushButton(QStringLiteral("Clear Run History…"));
    m_clearButton->setObjectName(QStringLiteral("clearHistoryButton"));
    connect(m_clearButton, &QPushButton::clicked, this, &SettingsBehaviorPane::confirmHistoryClear);
    auto *buttons = new QWidget;
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(8);
    buttonLayout->addWidget(reveal);
    buttonLayout->addWidget(m_clearButton);
    buttonLayout->addStretch(1);
    return SettingsSection::make(
            QStringLiteral("Run History"),
            new Card({new CardRow(QStringLiteral("clock.arrow.circlepath"),
                                  {Palette::systemBlue(), Palette::systemCyan()},
                                  QStringLiteral("Retained runs"),
                                  QStringLiteral("Quillstem keeps up to 100 operation records "
                                                 "and their logs."),
                                  m_recordCount),
                      new CardDivider(52),
                      new CardRow(QStringLiteral("internaldrive.fill"),
                                  {Palette::systemTeal(), Palette::systemGreen()},
                                  QStringLiteral("Storage used"),
                                  QStringLiteral("Local diagnostic history; saved "
                                                 "configurations are stored separately."),
                                  m_storageSize),
                      new CardDivider(52),
                      new CardSubRow(std::nullopt, 52, buttons)}),
            QStringLiteral("runHistorySection"));
}

// The base class runs first. The models are then refreshed on every show, not just the first one.
void SettingsBehaviorPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshModels();
}

void SettingsBehaviorPane::refreshModels()
{
    // History is refreshed with a plain call. The notification status is fetched in a detached
    // task whose result comes back through authorizationStatusChanged.
    m_models.runHistorySettings->refresh();
    SettingsTask::start(m_models.notificationSettings->refreshStatus());
}

void SettingsBehaviorPane::showPresentation()
{
    const RunProgressPresentation presentation = m_preferences->runProgressPresentation();
    // The item is found by wire text. If no item carries that text, findData gives -1 and the
    // picker shows no selection.
    m_presentationPicker->setCurrentIndex(m_presentationPicker->findData(toWireText(presentation)));
    m_presentationRow->setSubtitle(SettingsBehaviorTexts::presentationSubtitle(presentation));
    const bool warnings = m_preferences->showsBuildWarningsInRunProgress();
    m_warningsRow->setOn(warnings);
    m_warningsRow->setSubtitle(SettingsBehaviorTexts::buildWarningsSubtitle(warnings));
}

void SettingsBehaviorPane::showNotifications()
{
    // The switch follows the stored preference even when the desktop denies permission. The
    // subtitle and blocked row then show the conflict.
    const bool enabled = m_preferences->failureNotificationsEnabled();
    const FailureNotificationAuthorizationStatus status
            = m_models.notificationSettings->authorizationStatus();
    m_notificationsRow->setOn(enabled);
    m_notificationsRow->setSubtitle(SettingsBehaviorTexts::notificationSubtitle(enabled, status));
    // The blocked row's visibility depends on both the preference and the desktop status, as
    // decided by SettingsBehaviorTexts.
    const bool blocked = SettingsBehaviorTexts::showsBlockedRow(enabled, status);
    m_blockedDivider->setVisible(blocked);
    m_blockedRow->setVisible(blocked);
    // The caption and the button are looked up by object name inside the row that
    // SettingsWarningLine::make built. The button name here must match the one given in
    // notificationsSection.
    m_blockedRow->findChild<TextBlock *>(QStringLiteral("settingsWarningCaption"))
            ->setText(SettingsBehaviorTexts::blockedCaption(status));
    // The button is hidden when the model cannot open the desktop's settings, so the caption
    // stands alone.
    m_blockedRow->findChild<QWidget *>(QStringLiteral("openNotificationSettingsButton"))
            ->setVisible(m_models.notificationSettings->canOpenSystemSettings());
}

void SettingsBehaviorPane::showRunHistory()
{
    const RunHistorySettingsModel *history = m_models.runHistorySettings;
    // Counts and sizes are formatted with the pane's locale.
    m_recordCount->setText(SettingsBehaviorTexts::recordCount(history->recordCount(), locale()));
    m_storageSize->setText(
            SettingsBehaviorTexts::storageSize(history->storageByteCount(), locale()));
    m_clearButton->setEnabled(history->canClearHistory());
    // The footer text depends only on whether a run is active.
    m_footer->setStatus(SettingsBehaviorTexts::footerStatus(history->isRunActive()));
    // With no error, the message is set to an empty string and the notice is hidden, so old text
    // never shows.
    const std::optional<QString> error = history->errorMessage();
    m_historyError->setTexts(QStringLiteral("Couldn’t update run history"),
                             error.value_or(QString()));
    m_historyError->setVisible(error.has_value());
}

// m_models.confirm decides whether to go ahead. The history is cleared only when it returns true;
// any other answer leaves it unchanged.
void SettingsBehaviorPane::confirmHistoryClear()
{
    const SettingsConfirmation confirmation{
            QStringLiteral("Clear Run History?"),
            QStringLiteral("Quillstem will delete all retained operation records and logs. Saved "
                           "configurations and project files will not be changed."),
            QStringLiteral("Clear Run History")};
    if (m_models.confirm(this, confirmation))
        m_models.runHistorySettings->clearHistory();
}
