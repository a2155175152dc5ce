#include "SettingsBehaviorPane.h"

#include "Services/QuillstemPreferences.h"
#include "SettingsUI/SettingsCard.h"
#include "SettingsUI/SettingsCardDivider.h"
#include "SettingsUI/SettingsNoticeCard.h"
#include "SettingsUI/SettingsPaneScaffold.h"
#include "SettingsUI/SettingsRow.h"
#include "SettingsUI/SettingsStatusFooter.h"
#include "SettingsUI/SettingsStyle.h"
#include "SettingsUI/SettingsSubRow.h"
#include "SettingsUI/SettingsText.h"
#include "SettingsUI/SettingsToggleRow.h"
#include "ViewModels/Settings/FailureNotificationSettingsModel.h"
#include "ViewModels/Settings/RunHistorySettingsModel.h"
#include "ViewModels/Settings/SettingsBehaviorTexts.h"
#include "Views/Settings/SettingsSection.h"
#include "Views/Settings/SettingsTask.h"
#include "Views/Settings/SettingsWarningLine.h"
#include "Views/Settings/SystemColors.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {

SettingsText *trailingValue(const QString &objectName)
{
    auto *text
            = new SettingsText(QString(), SettingsStyle::bodyFont(), SettingsText::Tone::secondary);
    text->setObjectName(objectName);
    return text;
}

} // namespace

SettingsBehaviorPane::SettingsBehaviorPane(const SettingsWindowModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
{
    setObjectName(QStringLiteral("settingsBehaviorPane"));
    m_historyError = new SettingsNoticeCard(QStringLiteral("exclamationmark.triangle.fill"),
                                            SystemColors::orange,
                                            QStringLiteral("Couldn’t update run history"),
                                            QString());
    m_historyError->setObjectName(QStringLiteral("historyErrorNotice"));
    m_footer = new SettingsStatusFooter(QString(), false);
    m_footer->setObjectName(QStringLiteral("behaviorFooter"));
    auto *scaffold = new SettingsPaneScaffold(
            QStringLiteral("Behavior"),
            QStringLiteral("Choose how runs report progress, failures, and retained history."),
            true,
            540,
            {runProgressSection(), notificationsSection(), runHistorySection(), m_historyError},
            m_footer);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    QuillstemPreferences *preferences = m_models.preferences;
    connect(preferences,
            &QuillstemPreferences::runProgressPresentationChanged,
            this,
            &SettingsBehaviorPane::showPresentation);
    connect(preferences,
            &QuillstemPreferences::showsBuildWarningsInRunProgressChanged,
            this,
            &SettingsBehaviorPane::showPresentation);
    connect(preferences,
            &QuillstemPreferences::failureNotificationsEnabledChanged,
            this,
            &SettingsBehaviorPane::showNotifications);
    connect(m_models.notificationSettings,
            &FailureNotificationSettingsModel::authorizationStatusChanged,
            this,
            &SettingsBehaviorPane::showNotifications);
    RunHistorySettingsModel *history = m_models.runHistorySettings;
    for (auto signal : {&RunHistorySettingsModel::recordCountChanged,
                        &RunHistorySettingsModel::storageByteCountChanged,
                        &RunHistorySettingsModel::isRunActiveChanged,
                        &RunHistorySettingsModel::errorMessageChanged})
        connect(history, signal, this, &SettingsBehaviorPane::showRunHistory);
    connect(qGuiApp,
            &QGuiApplication::applicationStateChanged,
            this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    refreshModels();
            });
    showPresentation();
    showNotifications();
    showRunHistory();
}

QWidget *SettingsBehaviorPane::runProgressSection()
{
    m_presentationPicker = new QComboBox;
    m_presentationPicker->setObjectName(QStringLiteral("presentationPicker"));
    m_presentationPicker->setAccessibleName(QStringLiteral("Show run progress"));
    m_presentationPicker->setFixedWidth(150);
    for (RunProgressPresentation presentation : allRunProgressPresentations())
        m_presentationPicker->addItem(SettingsBehaviorTexts::presentationTitle(presentation),
                                      toWireText(presentation));
    connect(m_presentationPicker, &QComboBox::activated, this, [this](int index) {
        const auto presentation
                = parseRunProgressPresentation(m_presentationPicker->itemData(index).toString());
        if (presentation)
            m_models.preferences->setRunProgressPresentation(*presentation);
    });
    m_presentationRow = new SettingsRow(QStringLiteral("rectangle.inset.filled.and.person.filled"),
                                        {SystemColors::purple, SystemColors::indigo},
                                        QStringLiteral("Show run progress"),
                                        QString(),
                                        m_presentationPicker);
    m_presentationRow->setObjectName(QStringLiteral("presentationRow"));
    m_warningsRow = new SettingsToggleRow(QStringLiteral("exclamationmark.triangle.fill"),
                                          {SystemColors::yellow, SystemColors::orange},
                                          QStringLiteral("Show build warnings"),
                                          QString(),
                                          false);
    m_warningsRow->setObjectName(QStringLiteral("buildWarningsRow"));
    m_warningsRow->setToolTip(QStringLiteral(
            "Show warning counts and the Warnings filter in the run progress window."));
    connect(m_warningsRow,
            &SettingsToggleRow::toggledByUser,
            m_models.preferences,
            &QuillstemPreferences::setShowsBuildWarningsInRunProgress);
    return SettingsSection::make(
            QStringLiteral("Run Progress"),
            new SettingsCard({m_presentationRow, new SettingsCardDivider(52), m_warningsRow}),
            QStringLiteral("runProgressSection"));
}

QWidget *SettingsBehaviorPane::notificationsSection()
{
    m_notificationsRow = new SettingsToggleRow(QStringLiteral("bell.badge.fill"),
                                               {SystemColors::red, SystemColors::orange},
                                               QStringLiteral("Notify when a run fails"),
                                               QString(),
                                               false);
    m_notificationsRow->setObjectName(QStringLiteral("notificationsRow"));
    connect(m_notificationsRow, &SettingsToggleRow::toggledByUser, this, [this](bool enabled) {
        m_models.preferences->setFailureNotificationsEnabled(enabled);
        // Turning notifications on is what brings up the desktop's permission question.
        if (enabled)
            SettingsTask::start(m_models.notificationSettings->requestAuthorizationIfNeeded());
    });
    m_blockedDivider = new SettingsCardDivider(52);
    FailureNotificationSettingsModel *notifications = m_models.notificationSettings;
    m_blockedRow = new SettingsSubRow(
            std::nullopt,
            52,
            SettingsWarningLine::make(
                    SettingsBehaviorTexts::blockedCaption(
                            FailureNotificationAuthorizationStatus::denied),
                    QStringLiteral("Open Notification Settings…"),
                    QStringLiteral(
                            "Open macOS settings so Quillstem notifications can be allowed."),
                    QStringLiteral("openNotificationSettingsButton"),
                    [notifications = QPointer(notifications)] {
                        if (notifications)
                            notifications->openSystemSettings();
                    }));
    m_blockedRow->setObjectName(QStringLiteral("notificationsBlockedRow"));
    return SettingsSection::make(
            QStringLiteral("Notifications"),
            new SettingsCard({m_notificationsRow, m_blockedDivider, m_blockedRow}),
            QStringLiteral("notificationsSection"));
}

QWidget *SettingsBehaviorPane::runHistorySection()
{
    m_recordCount = trailingValue(QStringLiteral("retainedRunsValue"));
    m_storageSize = trailingValue(QStringLiteral("storageUsedValue"));
    auto *reveal = new QPushButton(QStringLiteral("Reveal Logs…"));
    reveal->setObjectName(QStringLiteral("revealLogsButton"));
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
            new SettingsCard(
                    {new SettingsRow(QStringLiteral("clock.arrow.circlepath"),
                                     {SystemColors::blue, SystemColors::cyan},
                                     QStringLiteral("Retained runs"),
                                     QStringLiteral("Quillstem keeps up to 100 operation records "
                                                    "and their logs."),
                                     m_recordCount),
                     new SettingsCardDivider(52),
                     new SettingsRow(QStringLiteral("internaldrive.fill"),
                                     {SystemColors::teal, SystemColors::green},
                                     QStringLiteral("Storage used"),
                                     QStringLiteral("Local diagnostic history; saved "
                                                    "configurations are stored separately."),
                                     m_storageSize),
                     new SettingsCardDivider(52),
                     new SettingsSubRow(std::nullopt, 52, buttons)}),
            QStringLiteral("runHistorySection"));
}

void SettingsBehaviorPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshModels();
}

void SettingsBehaviorPane::refreshModels()
{
    m_models.runHistorySettings->refresh();
    SettingsTask::start(m_models.notificationSettings->refreshStatus());
}

void SettingsBehaviorPane::showPresentation()
{
    const QuillstemPreferences *preferences = m_models.preferences;
    const RunProgressPresentation presentation = preferences->runProgressPresentation();
    m_presentationPicker->setCurrentIndex(m_presentationPicker->findData(toWireText(presentation)));
    m_presentationRow->setSubtitle(SettingsBehaviorTexts::presentationSubtitle(presentation));
    const bool warnings = preferences->showsBuildWarningsInRunProgress();
    m_warningsRow->setOn(warnings);
    m_warningsRow->setSubtitle(SettingsBehaviorTexts::buildWarningsSubtitle(warnings));
}

void SettingsBehaviorPane::showNotifications()
{
    const bool enabled = m_models.preferences->failureNotificationsEnabled();
    const FailureNotificationAuthorizationStatus status
            = m_models.notificationSettings->authorizationStatus();
    m_notificationsRow->setOn(enabled);
    m_notificationsRow->setSubtitle(SettingsBehaviorTexts::notificationSubtitle(enabled, status));
    const bool blocked = SettingsBehaviorTexts::showsBlockedRow(enabled, status);
    m_blockedDivider->setVisible(blocked);
    m_blockedRow->setVisible(blocked);
    m_blockedRow->findChild<SettingsText *>(QStringLiteral("settingsWarningCaption"))
            ->setText(SettingsBehaviorTexts::blockedCaption(status));
    m_blockedRow->findChild<QWidget *>(QStringLiteral("openNotificationSettingsButton"))
            ->setVisible(m_models.notificationSettings->canOpenSystemSettings());
}

void SettingsBehaviorPane::showRunHistory()
{
    const RunHistorySettingsModel *history = m_models.runHistorySettings;
    m_recordCount->setText(SettingsBehaviorTexts::recordCount(history->recordCount(), locale()));
    m_storageSize->setText(
            SettingsBehaviorTexts::storageSize(history->storageByteCount(), locale()));
    m_clearButton->setEnabled(history->canClearHistory());
    m_footer->setStatus(SettingsBehaviorTexts::footerStatus(history->isRunActive()));
    const std::optional<QString> error = history->errorMessage();
    m_historyError->setTexts(QStringLiteral("Couldn’t update run history"),
                             error.value_or(QString()));
    m_historyError->setVisible(error.has_value());
}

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
