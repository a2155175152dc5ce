/*
 * Builds the setup page's toolchain card as one row: an icon tile, a title over a caption, and
 * four controls of which refresh() shows only those that fit the model's state. User choices go
 * straight to the model, either a listed installation by its developer directory or the model's
 * own chooser. Nothing here listens to the model, so whoever owns the card calls refresh() to
 * bring it up to date.
 */
#include "OnboardingXcodeCard.h"

#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "Views/Form/ConfigurationIconTile.h"
#include "Views/Form/ElidedText.h"
#include "Views/Form/FormMenu.h"
#include "Views/Onboarding/OnboardingStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

OnboardingXcodeCard::OnboardingXcodeCard(ConfigurationEditorModel *model, QWidget *parent)
    : ConfigurationCard({}, parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("setupXcodeCard"));
    m_caption = new ElidedText(QString(),
                               OnboardingStyle::captionFont(),
                               ElidedText::Tone::secondary,
                               Qt::ElideMiddle);
    m_caption->setObjectName(QStringLiteral("setupXcodeCaption"));
    auto *title = new ElidedText(QStringLiteral("Xcode Toolchain"),
                                 OnboardingStyle::subheadlineFont(QFont::DemiBold),
                                 ElidedText::Tone::primary,
                                 Qt::ElideRight);

    m_menu = FormMenu::make(QStringLiteral("setupXcodeMenu"), QStringLiteral("Xcode"));
    // activated fires only on a user's choice, not when refresh() refills the menu, so refilling
    // never selects anything; the item data is the developer directory that refresh() stores for
    // each entry.
    connect(m_menu, &QComboBox::activated, this, [this](int index) {
        m_model->selectXcode(m_menu->itemData(index).toString());
    });
    m_other = OnboardingStyle::button(
            QStringLiteral("setupOtherXcode"),
            QStringLiteral("Other…"),
            QStringLiteral("Choose a full Xcode application from another location."));
    // Other… and Choose Xcode… lead to the same chooser; they differ only in when refresh() shows
    // them.
    connect(m_other, &QPushButton::clicked, m_model, &ConfigurationEditorModel::chooseXcode);
    m_looking = OnboardingStyle::paragraph(QStringLiteral("Looking for Xcode…"),
                                           OnboardingStyle::subheadlineFont(),
                                           OnboardingStyle::Tone::secondary,
                                           false);
    m_looking->setObjectName(QStringLiteral("setupLookingForXcode"));
    m_looking->setWordWrap(false);
    // Fixed width, so the row's spare width stays with the title and caption, which were added
    // with stretch 1.
    m_looking->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_choose = OnboardingStyle::button(QStringLiteral("setupChooseXcode"),
                                       QStringLiteral("Choose Xcode…"));
    connect(m_choose, &QPushButton::clicked, m_model, &ConfigurationEditorModel::chooseXcode);

    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(13, 13, 13, 13);
    layout->setSpacing(12);
    layout->addWidget(new ConfigurationIconTile(QStringLiteral("hammer.fill"), 36, true));
    layout->addLayout(OnboardingStyle::titleAndCaption(title, m_caption, 2), 1);
    layout->addWidget(m_menu);
    layout->addWidget(m_other);
    layout->addWidget(m_looking);
    layout->addWidget(m_choose);
    addContent({row});
}

void OnboardingXcodeCard::refresh()
{
    const bool loading = m_model->isLoading();
    const std::optional<XcodeInstallation> xcode = m_model->selectedXcode();
    // The caption prefers the selection's directory, then the scan in progress, then the
    // requirement; so while loading with nothing selected it reads the scanning text even if some
    // installations are already listed.
    m_caption->setText(xcode             ? xcode->developerDirectory
                               : loading ? QStringLiteral("Scanning installed applications")
                                         : QStringLiteral("A complete Xcode installation is "
                                                          "required"));
    const QList<XcodeInstallation> xcodes = m_model->xcodes();
    QList<FormMenu::Entry> xcodeEntries;
    for (const XcodeInstallation &each : xcodes)
        xcodeEntries.append({each.displayName(), each.developerDirectory, {}});
    // The current selection is passed by its ID so the refilled menu can show it as chosen.
    FormMenu::fill(m_menu, xcodeEntries, m_model->selectedXcodeID());
    // Exactly one group shows: with any installation found, the menu and Other…; with none, the
    // looking label while loading and Choose Xcode… once loading is over.
    m_menu->setVisible(!xcodes.isEmpty());
    m_other->setVisible(!xcodes.isEmpty());
    m_looking->setVisible(xcodes.isEmpty() && loading);
    m_choose->setVisible(xcodes.isEmpty() && !loading);
}
