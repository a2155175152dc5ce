#include "SettingsAboutPane.h"

#include "Models/SupportEmailDraft.h"
#include "Models/ThirdPartyAcknowledgment.h"
#include "SettingsUI/SettingsCard.h"
#include "SettingsUI/SettingsCardDivider.h"
#include "SettingsUI/SettingsNoticeCard.h"
#include "SettingsUI/SettingsPaneScaffold.h"
#include "SettingsUI/SettingsRow.h"
#include "SettingsUI/SettingsStatusFooter.h"
#include "SettingsUI/SettingsStyle.h"
#include "SettingsUI/SettingsSymbolResolver.h"
#include "SettingsUI/SettingsText.h"
#include "SettingsUI/SettingsToggleRow.h"
#include "ViewModels/Settings/SettingsAboutTexts.h"
#include "ViewModels/Settings/UpdateSettingsModel.h"
#include "Views/Settings/SettingsDimEffect.h"
#include "Views/Settings/SettingsSection.h"
#include "Views/Settings/SystemColors.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *linkButton(const QString &title,
                        const QString &symbol,
                        const QUrl &url,
                        const QString &objectName)
{
    auto *button = new QPushButton(SettingsSymbolResolver::icon(symbol), title);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("url", url);
    QObject::connect(
            button, &QPushButton::clicked, button, [url] { QDesktopServices::openUrl(url); });
    return button;
}

QLabel *centredText(const QString &text, const QFont &font, SettingsText::Tone tone)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    if (tone == SettingsText::Tone::secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, SettingsStyle::secondaryColor(palette));
        label->setPalette(palette);
    }
    return label;
}

} // namespace

const QUrl SettingsAboutPane::websiteURL{QStringLiteral("https://dovemill.com/quillstem")};

SettingsAboutPane::SettingsAboutPane(const SettingsWindowModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
{
    setObjectName(QStringLiteral("settingsAboutPane"));
    if (m_models.updateSettings->isAvailable()) {
        m_checkButton = new QPushButton(QStringLiteral("Check for Updates…"));
        m_checkButton->setObjectName(QStringLiteral("checkForUpdatesButton"));
        m_checkButton->setDefault(true);
        m_checkButton->setToolTip(
                QStringLiteral("Ask the updater to check the update feed right now."));
        connect(m_checkButton,
                &QPushButton::clicked,
                m_models.updateSettings,
                &UpdateSettingsModel::checkForUpdates);
    }
    m_footer = new SettingsStatusFooter(QString(), false, m_checkButton);
    m_footer->setObjectName(QStringLiteral("aboutFooter"));
    auto *scaffold = new SettingsPaneScaffold(
            QStringLiteral("About"),
            QStringLiteral(
                    "Learn about Quillstem, software updates, support, and open-source software."),
            false,
            540,
            {identityBlock(),
             updatesSection(),
             supportSection(),
             gettingStartedSection(),
             acknowledgmentsSection()},
            m_footer);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    UpdateSettingsModel *updates = m_models.updateSettings;
    for (auto signal : {&UpdateSettingsModel::canCheckForUpdatesChanged,
                        &UpdateSettingsModel::automaticallyChecksForUpdatesChanged,
                        &UpdateSettingsModel::automaticallyDownloadsUpdatesChanged,
                        &UpdateSettingsModel::allowsAutomaticUpdatesChanged,
                        &UpdateSettingsModel::lastUpdateCheckDateChanged})
        connect(updates, signal, this, &SettingsAboutPane::showUpdateSettings);
    showUpdateSettings();
}

QWidget *SettingsAboutPane::identityBlock()
{
    const QVariantMap &info = m_models.infoDictionary;
    const QString name = SettingsAboutTexts::applicationName(info);
    const QString version = SettingsAboutTexts::versionText(info);
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("identityBlock"));
    block->setAccessibleName(name + QStringLiteral(", ") + version);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 24, 0, 6);
    layout->setSpacing(8);
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("applicationIcon"));
    icon->setPixmap(QApplication::windowIcon().pixmap(88, 88));
    icon->setFixedSize(88, 88);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = centredText(
            name, SettingsStyle::systemFont(24, QFont::Bold), SettingsText::Tone::primary);
    title->setObjectName(QStringLiteral("applicationName"));
    layout->addWidget(title);
    layout->addWidget(centredText(
            QStringLiteral(
                    "Learn about Quillstem, software updates, support, and open-source software."),
            SettingsStyle::subheadlineFont(),
            SettingsText::Tone::secondary));
    auto *versionText
            = centredText(version, SettingsStyle::systemFont(10), SettingsText::Tone::secondary);
    versionText->setObjectName(QStringLiteral("versionText"));
    versionText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(versionText);
    if (const std::optional<QString> copyright = SettingsAboutTexts::copyright(info)) {
        auto *text = centredText(
                *copyright, SettingsStyle::caption2Font(), SettingsText::Tone::secondary);
        text->setObjectName(QStringLiteral("copyrightText"));
        text->setWordWrap(false);
        layout->addWidget(text);
    }
    return block;
}

QWidget *SettingsAboutPane::updatesSection()
{
    UpdateSettingsModel *updates = m_models.updateSettings;
    QWidget *content = nullptr;
    if (updates->isAvailable()) {
        m_checksRow = new SettingsToggleRow(QStringLiteral("arrow.triangle.2.circlepath"),
                                            {SystemColors::blue, SystemColors::cyan},
                                            QStringLiteral("Check for updates automatically"),
                                            QString(),
                                            false);
        m_checksRow->setObjectName(QStringLiteral("automaticChecksRow"));
        connect(m_checksRow,
                &SettingsToggleRow::toggledByUser,
                updates,
                &UpdateSettingsModel::setAutomaticallyChecksForUpdates);
        m_downloadsRow = new SettingsToggleRow(QStringLiteral("arrow.down.circle.fill"),
                                               {SystemColors::purple, SystemColors::indigo},
                                               QStringLiteral("Download updates in the background"),
                                               QString(),
                                               false);
        m_downloadsRow->setObjectName(QStringLiteral("backgroundDownloadsRow"));
        connect(m_downloadsRow, &SettingsToggleRow::toggledByUser, this, [this](bool value) {
            m_models.updateSettings->setAutomaticallyDownloadsUpdates(value);
            showUpdateSettings(); // a refused change springs back
        });
        content = new SettingsCard({m_checksRow, new SettingsCardDivider(52), m_downloadsRow});
    } else {
        content = new SettingsNoticeCard(
                QStringLiteral("exclamationmark.triangle.fill"),
                SystemColors::orange,
                QStringLiteral("Updates unavailable"),
                QStringLiteral("This build's update feed or public key is missing or invalid, so "
                               "Quillstem cannot check for new versions."));
        content->setObjectName(QStringLiteral("updatesUnavailableNotice"));
    }
    return SettingsSection::make(
            QStringLiteral("Software Updates"), content, QStringLiteral("updatesSection"));
}

QWidget *SettingsAboutPane::supportSection()
{
    SupportEmailDraft draft{SupportEmailDraft::Diagnostics::current(m_models.infoDictionary)};
    QWidget *emailTrailing = nullptr;
    if (const std::optional<QUrl> mailto = draft.mailtoURL()) {
        emailTrailing = linkButton(QStringLiteral("Email Support"),
                                   QStringLiteral("envelope"),
                                   *mailto,
                                   QStringLiteral("emailSupportLink"));
    } else {
        auto *address = new SettingsText(SupportEmailDraft::supportAddress,
                                         SettingsStyle::bodyFont(),
                                         SettingsText::Tone::secondary);
        address->setObjectName(QStringLiteral("supportAddress"));
        address->setSelectable(true);
        emailTrailing = address;
    }
    return SettingsSection::make(
            QStringLiteral("Website & Support"),
            new SettingsCard(
                    {new SettingsRow(
                             QStringLiteral("safari.fill"),
                             {SystemColors::blue, SystemColors::cyan},
                             QStringLiteral("Quillstem Website"),
                             QStringLiteral("Learn more about Quillstem in your default browser."),
                             linkButton(QStringLiteral("Visit Website"),
                                        QStringLiteral("arrow.up.right.square"),
                                        websiteURL,
                                        QStringLiteral("websiteLink"))),
                     new SettingsCardDivider(52),
                     new SettingsRow(QStringLiteral("envelope.fill"),
                                     {SystemColors::teal, SystemColors::blue},
                                     QStringLiteral("Email Support"),
                                     QStringLiteral("Open a prefilled draft with basic app and "
                                                    "system information. Nothing is sent "
                                                    "automatically."),
                                     emailTrailing)}),
            QStringLiteral("supportSection"));
}

QWidget *SettingsAboutPane::gettingStartedSection()
{
    auto *replay = new QPushButton(
            SettingsSymbolResolver::icon(QStringLiteral("arrow.counterclockwise")),
            QStringLiteral("Replay Onboarding…"));
    replay->setObjectName(QStringLiteral("replayOnboardingButton"));
    replay->setToolTip(
            QStringLiteral("Start the Quillstem onboarding again from the welcome screen."));
    connect(replay, &QPushButton::clicked, this, [this] {
        if (m_models.replayOnboardingAction)
            m_models.replayOnboardingAction();
    });
    return SettingsSection::make(
            QStringLiteral("Getting Started"),
            new SettingsCard({new SettingsRow(
                    QStringLiteral("sparkles"),
                    {SystemColors::purple, SystemColors::indigo},
                    QStringLiteral("Welcome Tour"),
                    QStringLiteral("Replay the welcome tour and guided project setup without "
                                   "changing saved configurations."),
                    replay)}),
            QStringLiteral("gettingStartedSection"));
}

QWidget *SettingsAboutPane::acknowledgmentsSection()
{
    QList<QWidget *> rows;
    const QList<ThirdPartyAcknowledgment> &all = ThirdPartyAcknowledgment::all();
    for (const ThirdPartyAcknowledgment &acknowledgment : all) {
        if (acknowledgment.name != all.first().name)
            rows.append(new SettingsCardDivider(52));
        QPushButton *link = linkButton(QStringLiteral("Project"),
                                       QStringLiteral("arrow.up.right.square"),
                                       acknowledgment.projectURL,
                                       QStringLiteral("projectLink"));
        link->setToolTip(QStringLiteral("Visit the ") + acknowledgment.name
                         + QStringLiteral(" project."));
        // None of the libraries we credit has a badge of its own.
        rows.append(new SettingsRow(QStringLiteral("shippingbox.fill"),
                                    {SystemColors::white(0.6), SystemColors::blue},
                                    acknowledgment.name,
                                    SettingsAboutTexts::acknowledgmentSubtitle(acknowledgment),
                                    link));
    }
    return SettingsSection::make(QStringLiteral("Acknowledgments"),
                                 new SettingsCard(rows),
                                 QStringLiteral("acknowledgmentsSection"));
}

void SettingsAboutPane::showUpdateSettings()
{
    const UpdateSettingsModel *updates = m_models.updateSettings;
    m_footer->setStatus(SettingsAboutTexts::footerStatus(
            updates->isAvailable(), updates->lastUpdateCheckDate(), locale()));
    if (!updates->isAvailable())
        return;
    const bool checks = updates->automaticallyChecksForUpdates();
    const bool allows = updates->allowsAutomaticUpdates();
    m_checksRow->setOn(checks);
    m_checksRow->setSubtitle(SettingsAboutTexts::automaticChecksSubtitle(checks));
    m_downloadsRow->setOn(updates->automaticallyDownloadsUpdates());
    m_downloadsRow->setSubtitle(SettingsAboutTexts::downloadsSubtitle(allows, checks));
    const bool downloadsEnabled = SettingsAboutTexts::isDownloadsSwitchEnabled(allows, checks);
    m_downloadsRow->setEnabled(downloadsEnabled);
    SettingsDimEffect::apply(m_downloadsRow, !downloadsEnabled);
    m_checkButton->setEnabled(updates->canCheckForUpdates());
}
