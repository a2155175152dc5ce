/*
 * Builds the first-run setup form as a centred, scrollable column of cards and keeps it in step
 * with a ConfigurationEditorModel. The constructor runs each builder once, in screen order. Each
 * builder creates its widgets, keeps in members the ones that refresh rewrites, and returns the
 * finished section. Controls pass the user's choices straight to the model's operations. The
 * model's changed signal then runs refresh, which rewrites every control from the model, so the
 * widgets keep no choices of their own. refresh touches every member, so it can only run after all
 * the builders.
 */
#include "OnboardingSetupPage.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "Views/Form/ConfigurationCard.h"
#include "Views/Form/ConfigurationCardDivider.h"
#include "Views/Form/ConfigurationCardRow.h"
#include "Views/Form/ConfigurationIconTile.h"
#include "Views/Form/ElidedText.h"
#include "Views/Form/FormMenu.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "Views/Onboarding/OnboardingXcodeCard.h"
#include "WidgetKit/BusyIndicator.h"
#include "WidgetKit/ContinuousShape.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaletteFollower.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

namespace {

// One orange for the error box's wash, border and warning symbol, so all three match.
QColor systemOrange()
{
    return QColor(255, 149, 0);
}

// A symbol at a fixed size: in a hue made to stand out from the surface it is drawn on, or
// without one in the secondary text colour.
class SymbolMark final : public QWidget
{
public:
    // The side is truncated to whole pixels for the fixed size. The accessible name is set empty,
    // and the text placed beside each mark carries the meaning.
    SymbolMark(QString symbolName, qreal side, std::optional<QColor> tint = std::nullopt)
        : m_symbolName(std::move(symbolName))
        , m_tint(std::move(tint))
    {
        setFixedSize(int(side), int(side));
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With a tint, Palette::legible shifts it against the surface behind this widget until it
        // reaches symbolContrast. Without one, the palette's secondary colour is used unchanged.
        const QColor color = m_tint
                ? Palette::legible(*m_tint, KitStyle::surface(this), Palette::symbolContrast)
                : Palette::secondaryColor(palette());
        SymbolImages::paint(painter, QRectF(rect()), m_symbolName, color);
    }

private:
    QString m_symbolName;
    std::optional<QColor> m_tint;
};

// The orange box the editor's messages show in.
class ErrorBox final : public QWidget
{
public:
    // The derived Window colour is the orange wash composed over the Window colour the box
    // inherits, not a fixed colour, so it matches what paintEvent lays over the same background.
    ErrorBox()
    {
        setObjectName(QStringLiteral("setupErrorBox"));
        // The wash is the surface its symbol and message are made legible on.
        PaletteFollower::derive(this, [](QPalette &palette) {
            palette.setColor(QPalette::Window,
                             Palette::over(fill(), palette.color(QPalette::Window)));
        });
    }

    // Orange at 9% opacity. Both paintEvent and the palette rule use it, so the painted wash and
    // the surface the contents are judged against agree.
    static QColor fill() { return Palette::withOpacity(systemOrange(), 0.09); }

protected:
    // Fills a continuous rounded rect of radius 11, then strokes a 1-pixel border in orange at 22%
    // alpha along insideStrokePath of the same box and radius.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QColor border = systemOrange();
        border.setAlphaF(0.22f);
        painter.fillPath(ContinuousShape::continuousRoundedRect(box, 11), fill());
        painter.setPen(QPen(border, 1));
        painter.drawPath(ContinuousShape::insideStrokePath(box, 11, 1));
    }
};

} // namespace

// The column's maximum width is columnWidth plus both 56-pixel side margins: 650 + 2 × 56 = 762.
// This leaves at most 650 pixels for the cards.
OnboardingSetupPage::OnboardingSetupPage(ConfigurationEditorModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("onboardingSetupPage"));

    auto *column = new QWidget;
    m_column = column;
    column->setObjectName(QStringLiteral("setupColumn"));
    column->setMaximumWidth(columnWidth + 2 * 56);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(56, 38, 56, 28);
    columnLayout->setSpacing(14);
    columnLayout->addWidget(header());
    columnLayout->addWidget(projectCard());
    columnLayout->addWidget(detailsCard());
    columnLayout->addWidget(errorBox());
    // Made here, not in a builder, and given the same model. refresh ends by refreshing it, so it
    // follows every model change too.
    m_xcodeCard = new OnboardingXcodeCard(m_model);
    columnLayout->addWidget(m_xcodeCard);
    columnLayout->addWidget(trustNote());
    columnLayout->addStretch(1);

    // The column's stretch of 1000 against 1 on each side sends nearly all spare width to the
    // column until it reaches 762. After that the two equal stretches split the rest and centre
    // it.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addStretch(1);
    contentLayout->addWidget(column, 1000, Qt::AlignTop);
    contentLayout->addStretch(1);

    // Horizontal scrolling is off because the column shrinks with the page. The content is
    // translucent so the page behind shows through.
    QScrollArea *scroll = OnboardingStyle::scrollArea(QStringLiteral("setupScroll"), content);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->setAttribute(Qt::WA_TranslucentBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // refresh runs once directly so the form shows the model's state before any changed signal
    // arrives.
    connect(m_model, &ConfigurationEditorModel::changed, this, &OnboardingSetupPage::refresh);
    refresh();
}

// The title and subtitle take the spare width. The busy indicator sits at the right, pushed 7
// pixels down and held at the top by a stretch. refresh alone decides whether it is visible.
QWidget *OnboardingSetupPage::header()
{
    auto *title = OnboardingStyle::paragraph(QStringLiteral("Create your first run target"),
                                             OnboardingStyle::titleFont(27),
                                             OnboardingStyle::Tone::primary,
                                             false);
    title->setObjectName(QStringLiteral("setupTitle"));
    auto *subtitle = OnboardingStyle::paragraph(
            QStringLiteral("Choose the Xcode project, scheme, and destination Quillstem should "
                           "assign to its play button in the panel."),
            OnboardingStyle::title3Font(),
            OnboardingStyle::Tone::secondary,
            false);
    m_loading = new BusyIndicator;
    m_loading->setObjectName(QStringLiteral("setupLoading"));
    m_loading->setToolTip(QStringLiteral("Quillstem is asking Xcode for project details."));

    auto *result = new QWidget;
    auto *layout = new QHBoxLayout(result);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addLayout(OnboardingStyle::titleAndCaption(title, subtitle, 5), 1);
    auto *indicator = new QVBoxLayout;
    indicator->setContentsMargins(0, 7, 0, 0);
    indicator->addWidget(m_loading);
    indicator->addStretch(1);
    layout->addLayout(indicator);
    return result;
}

// Builds two alternative top rows, and refresh shows exactly one: the choose row when the model
// has no selected container, the container row when it has one. Both buttons call the same
// chooseProject.
QWidget *OnboardingSetupPage::projectCard()
{
    // No project yet.
    auto *chooseTexts = OnboardingStyle::titleAndCaption(
            OnboardingStyle::paragraph(QStringLiteral("Choose a project to run"),
                                       OnboardingStyle::headlineFont(),
                                       OnboardingStyle::Tone::primary,
                                       false),
            OnboardingStyle::paragraph(
                    QStringLiteral("Select an .xcodeproj, .xcworkspace, or a folder containing "
                                   "one."),
                    OnboardingStyle::subheadlineFont(),
                    OnboardingStyle::Tone::secondary,
                    false),
            3);
    QPushButton *choose = OnboardingStyle::button(QStringLiteral("setupChooseProject"),
                                                  QStringLiteral("Choose Project…"));
    OnboardingStyle::makeProminent(choose);
    connect(choose, &QPushButton::clicked, m_model, &ConfigurationEditorModel::chooseProject);
    m_chooseProjectRow = new QWidget;
    m_chooseProjectRow->setObjectName(QStringLiteral("setupChooseProjectRow"));
    auto *chooseLayout = new QHBoxLayout(m_chooseProjectRow);
    chooseLayout->setContentsMargins(14, 14, 14, 14);
    chooseLayout->setSpacing(14);
    chooseLayout->addWidget(
            new ConfigurationIconTile(QStringLiteral("folder.badge.plus"), 40, true));
    chooseLayout->addLayout(chooseTexts, 1);
    chooseLayout->addSpacing(14 - chooseLayout->spacing());
    chooseLayout->addWidget(choose);

    // A project chosen.
    m_containerTile = new ConfigurationIconTile(QStringLiteral("folder"), 36, true);
    m_containerTile->setObjectName(QStringLiteral("setupContainerTile"));
    m_containerName = new ElidedText(QString(),
                                     OnboardingStyle::subheadlineFont(QFont::DemiBold),
                                     ElidedText::Tone::primary,
                                     Qt::ElideRight);
    m_containerName->setObjectName(QStringLiteral("setupContainerName"));
    m_containerPath = new ElidedText(
            QString(), KitStyle::monospacedFont(10), ElidedText::Tone::secondary, Qt::ElideMiddle);
    m_containerPath->setObjectName(QStringLiteral("setupContainerPath"));
    QPushButton *change = OnboardingStyle::button(QStringLiteral("setupChangeProject"),
                                                  QStringLiteral("Change…"));
    connect(change, &QPushButton::clicked, m_model, &ConfigurationEditorModel::chooseProject);
    m_containerRow = new QWidget;
    m_containerRow->setObjectName(QStringLiteral("setupContainerRow"));
    auto *containerLayout = new QHBoxLayout(m_containerRow);
    containerLayout->setContentsMargins(13, 13, 13, 13);
    containerLayout->setSpacing(12);
    containerLayout->addWidget(m_containerTile);
    containerLayout->addLayout(
            OnboardingStyle::titleAndCaption(m_containerName, m_containerPath, 2), 1);
    containerLayout->addWidget(change);

    // Each item's data is a container path, as refresh fills it, and choosing an item hands that
    // path to selectContainer. activated fires only on a user's choice, so refilling the menu does
    // not feed back into the model.
    m_detectedMenu = FormMenu::make(QStringLiteral("setupDetectedContainerMenu"),
                                    QStringLiteral("Detected Container"));
    connect(m_detectedMenu, &QComboBox::activated, this, [this](int index) {
        m_model->selectContainer(m_detectedMenu->itemData(index).toString());
    });
    m_detectedDivider = new ConfigurationCardDivider;
    m_detectedRow = new ConfigurationCardRow(QStringLiteral("Detected Container"), m_detectedMenu);
    m_detectedRow->setObjectName(QStringLiteral("setupDetectedContainerRow"));

    // The divider and the detected row belong to the card all the time, but refresh shows them
    // only when the user can pick between containers.
    auto *card = new ConfigurationCard(
            {m_chooseProjectRow, m_containerRow, m_detectedDivider, m_detectedRow});
    card->setObjectName(QStringLiteral("setupProjectCard"));
    return card;
}

// The name field sends textEdited, not textChanged. refresh's own setText therefore never loops
// back into setName; only typing reaches the model.
QWidget *OnboardingSetupPage::detailsCard()
{
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("setupNameField"));
    m_name->setAccessibleName(QStringLiteral("Configuration name"));
    m_name->setFixedWidth(controlWidth);
    connect(m_name, &QLineEdit::textEdited, m_model, &ConfigurationEditorModel::setName);

    m_schemeMenu = FormMenu::make(QStringLiteral("setupSchemeMenu"), QStringLiteral("Scheme"));
    // activated fires only on user choice, so the FormMenu::fill calls in refresh send nothing
    // back. Placeholder entries such as "Loading…" carry empty data, so choosing one passes an
    // empty string.
    connect(m_schemeMenu, &QComboBox::activated, this, [this](int index) {
        m_model->selectScheme(m_schemeMenu->itemData(index).toString());
    });
    m_destinationMenu
            = FormMenu::make(QStringLiteral("setupDestinationMenu"), QStringLiteral("Destination"));
    connect(m_destinationMenu, &QComboBox::activated, this, [this](int index) {
        m_model->selectDestination(m_destinationMenu->itemData(index).toString());
    });
    m_buildConfigurationMenu = FormMenu::make(QStringLiteral("setupBuildConfigurationMenu"),
                                              QStringLiteral("Build Configuration"));
    connect(m_buildConfigurationMenu, &QComboBox::activated, this, [this](int index) {
        m_model->setSelectedBuildConfiguration(
                m_buildConfigurationMenu->itemData(index).toString());
    });
    // All three menus are fixed at controlWidth (255) and size to a minimum contents length. Long
    // scheme or destination names cannot widen the card.
    for (QComboBox *menu : {m_schemeMenu, m_destinationMenu, m_buildConfigurationMenu}) {
        menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        menu->setFixedWidth(controlWidth);
    }

    auto *card = new ConfigurationCard(
            {new ConfigurationCardRow(QStringLiteral("Name"), m_name),
             new ConfigurationCardDivider,
             new ConfigurationCardRow(QStringLiteral("Scheme"), m_schemeMenu),
             new ConfigurationCardDivider,
             new ConfigurationCardRow(QStringLiteral("Destination"), m_destinationMenu),
             new ConfigurationCardDivider,
             new ConfigurationCardRow(QStringLiteral("Build Configuration"),
                                      m_buildConfigurationMenu)});
    card->setObjectName(QStringLiteral("setupDetailsCard"));
    m_details = card;
    return card;
}

// The symbol is top-aligned so it stays level with the first line when the message wraps. refresh
// fills the text and toggles visibility.
QWidget *OnboardingSetupPage::errorBox()
{
    m_error = new ErrorBox;
    m_errorText = OnboardingStyle::paragraph(
            QString(), OnboardingStyle::subheadlineFont(), OnboardingStyle::Tone::secondary, false);
    m_errorText->setObjectName(QStringLiteral("setupErrorText"));
    auto *layout = new QHBoxLayout(m_error);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(
            new SymbolMark(QStringLiteral("exclamationmark.triangle.fill"), 14, systemOrange()),
            0,
            Qt::AlignTop);
    layout->addWidget(m_errorText, 1);
    return m_error;
}

// The lock symbol has no tint, so it draws in the secondary text colour, and it is top-aligned
// against the wrapping caption.
QWidget *OnboardingSetupPage::trustNote()
{
    auto *note = new QWidget;
    note->setObjectName(QStringLiteral("setupTrustNote"));
    auto *layout = new QHBoxLayout(note);
    layout->setContentsMargins(3, 0, 3, 0);
    layout->setSpacing(8);
    layout->addWidget(new SymbolMark(QStringLiteral("lock.shield"), 13), 0, Qt::AlignTop);
    layout->addWidget(OnboardingStyle::paragraph(
                              QStringLiteral("Nothing is built during setup. Quillstem asks you to "
                                             "trust the project before its first interactive run "
                                             "because Xcode build scripts and plug-ins may execute "
                                             "code."),
                              OnboardingStyle::captionFont(),
                              OnboardingStyle::Tone::tertiary,
                              false),
                      1);
    return note;
}

void OnboardingSetupPage::refresh()
{
    const bool loading = m_model->isLoading();
    m_loading->setVisible(loading);
    // Nothing is chosen on a form that does not show its configuration yet.
    m_column->setEnabled(!m_model->isAwaitingConfiguration());

    // The project.
    const std::optional<ProjectContainer> container = m_model->selectedContainer();
    // Exactly one of the two rows is visible at any time, depending only on whether a container is
    // selected.
    m_chooseProjectRow->setVisible(!container);
    m_containerRow->setVisible(container.has_value());
    if (container) {
        m_containerTile->setSymbolName(container->kind == ProjectContainerKind::workspace
                                               ? QStringLiteral("square.stack.3d.up")
                                               : QStringLiteral("folder"));
        // completeBaseName drops only the last extension: "/p/App.v2.xcworkspace" shows "App.v2".
        // The full path goes below it, elided in the middle.
        m_containerName->setText(QFileInfo(container->path).completeBaseName());
        m_containerPath->setText(container->path);
    }
    const QList<ProjectContainer> containers = m_model->containers();
    // With a chosen container but only one candidate there is nothing to switch to, so the row
    // stays hidden. Two or more candidates show it. The menu is still filled either way.
    const bool detected = container && containers.size() >= 2;
    m_detectedDivider->setVisible(detected);
    m_detectedRow->setVisible(detected);
    QList<FormMenu::Entry> containerEntries;
    for (const ProjectContainer &each : containers)
        containerEntries.append({QFileInfo(each.path).fileName(), each.path, {}});
    FormMenu::fill(m_detectedMenu, containerEntries, m_model->selectedContainerID());

    // The details.
    m_details->setVisible(container.has_value());
    // QLineEdit::setText moves the cursor to the end and clears undo. Each keystroke comes back
    // here through setName and changed, so the text is reset only when the model actually differs.
    if (m_name->text() != m_model->name())
        m_name->setText(m_model->name());
    const QString suggested = m_model->suggestedName();
    // A draft with a non-empty suggestion shows that suggestion as the placeholder. Every other
    // case shows "Untitled Configuration".
    m_name->setPlaceholderText(m_model->isDraft() && !suggested.isEmpty()
                                       ? suggested
                                       : QStringLiteral("Untitled Configuration"));

    QList<FormMenu::Entry> schemes;
    // An empty list gets one placeholder entry with empty data: "Loading…" while loading, "No
    // Schemes Found" after. The for loop below then adds nothing.
    if (m_model->schemes().isEmpty()) {
        schemes.append({loading ? QStringLiteral("Loading…") : QStringLiteral("No Schemes Found"),
                        QString(),
                        {}});
    }
    for (const QString &scheme : m_model->schemes())
        schemes.append({scheme, scheme, {}});
    FormMenu::fill(m_schemeMenu, schemes, m_model->selectedScheme());

    QList<FormMenu::Entry> destinations;
    if (m_model->destinations().isEmpty()) {
        destinations.append(
                {loading ? QStringLiteral("Loading…") : QStringLiteral("No Runnable Destinations"),
                 QString(),
                 {}});
    }
    // Each destination's data is its id, matched against selectedDestinationID, and it carries its
    // own symbol for the menu.
    for (const RunDestination &destination : m_model->destinations())
        destinations.append({destination.name, destination.id(), destination.symbolName()});
    FormMenu::fill(m_destinationMenu, destinations, m_model->selectedDestinationID());

    // Unlike schemes and destinations, build configurations get no placeholder, so an empty list
    // leaves the menu empty.
    QList<FormMenu::Entry> buildConfigurations;
    for (const QString &name : m_model->buildConfigurations())
        buildConfigurations.append({name, name, {}});
    FormMenu::fill(
            m_buildConfigurationMenu, buildConfigurations, m_model->selectedBuildConfiguration());

    // The editor's message.
    const std::optional<QString> error = m_model->errorMessage();
    // The box is shown only when the model reports a message. The same text becomes its accessible
    // name; with no message both are set to an empty string.
    m_error->setVisible(error.has_value());
    m_errorText->setText(error.value_or(QString()));
    m_error->setAccessibleName(error.value_or(QString()));

    // Runs last, on every model change, because the Xcode card reads the same model.
    m_xcodeCard->refresh();
}
