/*
 * Builds the About pane of the settings window in one pass: an identity block, update settings,
 * website and support links, an onboarding replay, and library credits, all placed in a
 * PaneScaffold with a status footer. The update toggles and the check button exist only when the
 * update model reports isAvailable. showUpdateSettings copies the model's state into them and into
 * the footer; it runs once at construction and again on each of five model change signals. Every
 * link button opens its URL with the desktop's default handler.
 */
#include "SettingsAboutPane.h"

#include "Look/Palette.h"
#include "Models/SupportEmailDraft.h"
#include "Models/ThirdPartyAcknowledgment.h"
#include "ViewModels/Settings/SettingsAboutTexts.h"
#include "ViewModels/Settings/UpdateSettingsModel.h"
#include "Views/Settings/SettingsDimEffect.h"
#include "Views/Settings/SettingsSection.h"
#include "WidgetKit/Card.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/CardRow.h"
#include "WidgetKit/ControlStates.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/NoticeCard.h"
#include "WidgetKit/PaletteFollower.h"
#include "WidgetKit/PaneScaffold.h"
#include "WidgetKit/StatusFooter.h"
#include "WidgetKit/SymbolResolver.h"
#include "WidgetKit/TextBlock.h"
#include "WidgetKit/ToggleRow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a flat, pointing-hand button with a symbol icon that opens url when clicked. The URL is
// also kept as the button's "url" property.
QPushButton *linkButton(const QString &title,
                        const QString &symbol,
                        const QUrl &url,
                        const QString &objectName)
{
    auto *button = new QPushButton(title);
    PaletteFollower::setSymbol(button, SymbolResolver::icon(symbol));
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("url", url);
    // The button is the context object, so the connection ends with the button.
    QObject::connect(
            button, &QPushButton::clicked, button, [url] { QDesktopServices::openUrl(url); });
    return button;
}

// Makes a centred, wrapping plain-text label. Only the secondary tone changes the colour, deriving
// it from the palette; the primary tone keeps the palette's own text colour.
QLabel *centredText(const QString &text, const QFont &font, TextBlock::Tone tone)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    if (tone == TextBlock::Tone::secondary) {
        PaletteFollower::derive(label, [](QPalette &palette) {
            palette.setColor(QPalette::WindowText, Palette::secondaryColor(palette));
        });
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
    // Without an updater, the check button is never made and m_checkButton stays null;
    // showUpdateSettings returns before it reaches the button.
    if (m_models.updateSettings->isAvailable()) {
        m_checkButton = new QPushButton(QStringLiteral("Check for Updates…"));
        m_checkButton->setObjectName(QStringLiteral("checkForUpdatesButton"));
        ControlStates::makeDefault(m_checkButton);
        m_checkButton->setToolTip(
                QStringLiteral("Ask the updater to check the update feed right now."));
        connect(m_checkButton,
                &QPushButton::clicked,
                m_models.updateSettings,
                &UpdateSettingsModel::checkForUpdates);
    }
    // The footer is made before the scaffold because the scaffold takes it. Its status stays empty
    // until showUpdateSettings runs below.
    m_footer = new StatusFooter(QString(), false, m_checkButton);
    m_footer->setObjectName(QStringLiteral("aboutFooter"));
    // The sections are built here, in the order listed. updatesSection creates the rows that
    // showUpdateSettings reads, so the signal connections and the first refresh have to come after
    // this.
    auto *scaffold = new PaneScaffold(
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
    // Any one of these five signals triggers a full refresh of the footer, the toggles and the
    // button.
    for (auto signal : {&UpdateSettingsModel::canCheckForUpdatesChanged,
                        &UpdateSettingsModel::automaticallyChecksForUpdatesChanged,
                        &UpdateSettingsModel::automaticallyDownloadsUpdatesChanged,
                        &UpdateSettingsModel::allowsAutomaticUpdatesChanged,
                        &UpdateSettingsModel::lastUpdateCheckDateChanged})
        connect(updates, signal, this, &SettingsAboutPane::showUpdateSettings);
    // This first call fills in the footer and the toggles before any signal has fired.
    showUpdateSettings();
}

QWidget *SettingsAboutPane::identityBlock()
{
    const QVariantMap &info = m_models.infoDictionary;
    const QString name = SettingsAboutTexts::applicationName(info);
    const QString version = SettingsAboutTexts::versionText(info);
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("identityBlock"));
    // Assistive technology reads the name and version as a single element.
    block->setAccessibleName(name + QStringLiteral(", ") + version);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 24, 0, 6);
    layout->setSpacing(8);
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("applicationIcon"));
    // The application's window icon is drawn at 88 × 88 in a label of the same fixed size.
    icon->setPixmap(QApplication::windowIcon().pixmap(88, 88));
    icon->setFixedSize(88, 88);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title
            = centredText(name, KitStyle::systemFont(24, QFont::Bold), TextBlock::Tone::primary);
    title->setObjectName(QStringLiteral("applicationName"));
    layout->addWidget(title);
    layout->addWidget(centredText(
            QStringLiteral(
                    "Learn about Quillstem, software updates, support, and open-source software."),
            KitStyle::subheadlineFont(),
            TextBlock::Tone::secondary));
    auto *versionText = centredText(version, KitStyle::systemFont(10), TextBlock::Tone::secondary);
    versionText->setObjectName(QStringLiteral("versionText"));
    // The version can be selected with the mouse, so it can be copied.
    versionText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(versionText);
    if (const std::optional<QString> copyright = SettingsAboutTexts::copyright(info)) {
        auto *text = centredText(*copyright, KitStyle::caption2Font(), TextBlock::Tone::secondary);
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
    // With an updater, the section holds two toggles. Without one, it holds a notice explaining
    // why updates cannot be checked.
    if (updates->isAvailable()) {
        m_checksRow = new ToggleRow(QStringLiteral("arrow.triangle.2.circlepath"),
                                    {Palette::systemBlue(), Palette::systemCyan()},
                                    QStringLiteral("Check for updates automatically"),
                                    QString(),
                                    false);
        m_checksRow->setObjectName(QStringLiteral("automaticChecksRow"));
        // The checks toggle goes straight to the model's setter; the refresh comes from the
        // model's change signal.
        connect(m_checksRow,
                &ToggleRow::toggledByUser,
                updates,
                &UpdateSettingsModel::setAutomaticallyChecksForUpdates);
        m_downloadsRow = new ToggleRow(QStringLiteral("arrow.down.circle.fill"),
                                       {Palette::systemPurple(), Palette::systemIndigo()},
                                       QStringLiteral("Download updates in the background"),
                                       QString(),
                                       false);
        m_downloadsRow->setObjectName(QStringLiteral("backgroundDownloadsRow"));
        // Unlike the checks toggle, this one also refreshes right away, so that a value the model
        // does not take returns to what it holds.
        connect(m_downloadsRow, &ToggleRow::toggledByUser, this, [this](bool value) {
            m_models.updateSettings->setAutomaticallyDownloadsUpdates(value);
            showUpdateSettings(); // a refused change springs back
        });
        content = new Card({m_checksRow, new CardDivider(52), m_downloadsRow});
    } else {
        content = new NoticeCard(
                QStringLiteral("exclamationmark.triangle.fill"),
                Palette::systemOrange(),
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
    // The draft is built from the current diagnostics; its mailto URL is optional.
    SupportEmailDraft draft{SupportEmailDraft::Diagnostics::current(m_models.infoDictionary)};
    QWidget *emailTrailing = nullptr;
    // When a mailto link can be made, the row gets a button. Otherwise it shows the support
    // address as selectable text the user can copy.
    if (const std::optional<QUrl> mailto = draft.mailtoURL()) {
        emailTrailing = linkButton(QStringLiteral("Email Support"),
                                   QStringLiteral("envelope"),
                                   *mailto,
                                   QStringLiteral("emailSupportLink"));
    } else {
        auto *address = new TextBlock(SupportEmailDraft::supportAddress,
                                      KitStyle::bodyFont(),
                                      TextBlock::Tone::secondary);
        address->setObjectName(QStringLiteral("supportAddress"));
        address->setSelectable(true);
        emailTrailing = address;
    }
    return SettingsSection::make(
            QStringLiteral("Website & Support"),
            new Card({new CardRow(
                              QStringLiteral("safari.fill"),
                              {Palette::systemBlue(), Palette::systemCyan()},
                              QStringLiteral("Quillstem Website"),
                              QStringLiteral("Learn more about Quillstem in your default browser."),
                              linkButton(QStringLiteral("Visit Website"),
                                         QStringLiteral("arrow.up.right.square"),
                                         websiteURL,
                                         QStringLiteral("websiteLink"))),
                      new CardDivider(52),
                      new CardRow(QStringLiteral("envelope.fill"),
                                  {Palette::systemTeal(), Palette::systemBlue()},
                                  QStringLiteral("Email Support"),
                                  QStringLiteral("Open a prefilled draft with basic app and "
                                                 "system information. Nothing is sent "
                                                 "automatically."),
                                  emailTrailing)}),
            QStringLiteral("supportSection"));
}

QWidget *SettingsAboutPane::gettingStartedSection()
{
    auto *replay = new QPushButton(QStringLiteral("Replay Onboarding…"));
    PaletteFollower::setSymbol(replay,
                               SymbolResolver::icon(QStringLiteral("arrow.counterclockwise")));
    replay->setObjectName(QStringLiteral("replayOnboardingButton"));
    replay->setToolTip(
            QStringLiteral("Start the Quillstem onboarding again from the welcome screen."));
    connect(replay, &QPushButton::clicked, this, [this] {
        // An empty replay action makes the click do nothing.
        if (m_models.replayOnboardingAction)
            m_models.replayOnboardingAction();
    });
    return SettingsSection::make(
            QStringLiteral("Getting Started"),
            new Card({new CardRow(
                    QStringLiteral("sparkles"),
                    {Palette::systemPurple(), Palette::systemIndigo()},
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
        // A divider goes before every row whose name differs from the first entry's name, which
        // places none above the first row.
        if (acknowledgment.name != all.first().name)
            rows.append(new CardDivider(52));
        QPushButton *link = linkButton(QStringLiteral("Project"),
                                       QStringLiteral("arrow.up.right.square"),
                                       acknowledgment.projectURL,
                                       QStringLiteral("projectLink"));
        // Each link's tooltip names its library, e.g. "Visit the X project." for a library called
        // X.
        link->setToolTip(QStringLiteral("Visit the ") + acknowledgment.name
                         + QStringLiteral(" project."));
        // None of the libraries we credit has a badge of its own.
        rows.append(new CardRow(QStringLiteral("shippingbox.fill"),
                                {Palette::white(0.6), Palette::systemBlue()},
                                acknowledgment.name,
                                SettingsAboutTexts::acknowledgmentSubtitle(acknowledgment),
                                link));
    }
    return SettingsSection::make(QStringLiteral("Acknowledgments"),
                                 new Card(rows),
                                 QStringLiteral("acknowledgmentsSection"));
}

void SettingsAboutPane::showUpdateSettings()
{
    const UpdateSettingsModel *updates = m_models.updateSettings;
    // The footer status is set in every case, including when no updater exists.
    m_footer->setStatus(SettingsAboutTexts::footerStatus(
            updates->isAvailable(), updates->lastUpdateCheckDate(), locale()));
    // Without an updater, the rows and the check button were never made, so everything after this
    // line is skipped.
    if (!updates->isAvailable())
        return;
    const bool checks = updates->automaticallyChecksForUpdates();
    const bool allows = updates->allowsAutomaticUpdates();
    m_checksRow->setOn(checks);
    m_checksRow->setSubtitle(SettingsAboutTexts::automaticChecksSubtitle(checks));
    m_downloadsRow->setOn(updates->automaticallyDownloadsUpdates());
    // The downloads subtitle and whether that switch is enabled depend on both the allowance and
    // the automatic-checks setting.
    m_downloadsRow->setSubtitle(SettingsAboutTexts::downloadsSubtitle(allows, checks));
    const bool downloadsEnabled = SettingsAboutTexts::isDownloadsSwitchEnabled(allows, checks);
    m_downloadsRow->setEnabled(downloadsEnabled);
    // A disabled downloads row is also dimmed, on top of being made unusable.
    SettingsDimEffect::apply(m_downloadsRow, !downloadsEnabled);
    // The check button follows canCheckForUpdates, so it is greyed out whenever the model says a
    // check cannot start.
    m_checkButton->setEnabled(updates->canCheckForUpdates());
}
