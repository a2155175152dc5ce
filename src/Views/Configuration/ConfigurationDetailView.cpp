/*
 * Builds the detail column that edits one run configuration: a header, a scrolling form of
 * project, run-target and options cards, and a status bar, stacked top to bottom. The constructor
 * builds the cards through projectCard, runCard and optionsCard, which store their controls in
 * member pointers. It then connects the model's changed signal to refresh and calls refresh once.
 * refresh is the only path from model to widgets: it refills every menu and resets toggles,
 * captions and visibility from the model's current values. Values flow the other way only on user
 * action, through activated, clicked, isOnChanged and textChanged connections into the model's
 * setters and operations.
 */
#include "Views/Configuration/ConfigurationDetailView.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "Views/Configuration/ConfigurationDetailHeader.h"
#include "Views/Configuration/ConfigurationStatusBar.h"
#include "Views/Form/ConfigurationCard.h"
#include "Views/Form/ConfigurationCardDivider.h"
#include "Views/Form/ConfigurationCardRow.h"
#include "Views/Form/ConfigurationDisclosureSection.h"
#include "Views/Form/ConfigurationIconTile.h"
#include "Views/Form/ConfigurationToggleRow.h"
#include "Views/Form/ElidedText.h"
#include "Views/Form/FormMenu.h"
#include "Views/Form/MultilineEntryField.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaletteFollower.h"
#include "WidgetKit/TextBlock.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using MenuEntry = FormMenu::Entry;

// Every menu in the form is made the same way; the object name and accessible name go straight to
// FormMenu::make.
QComboBox *menu(const QString &objectName, const QString &accessibleName)
{
    return FormMenu::make(objectName, accessibleName);
}

using FormMenu::fill;

// With autoDefault off, a button never becomes the default button when the form sits inside a
// dialog, so pressing Return in a text field does not click it.
QPushButton *pushButton(const QString &objectName, const QString &title, const QString &help)
{
    auto *result = new QPushButton(title);
    result->setObjectName(objectName);
    result->setToolTip(help);
    result->setAutoDefault(false);
    return result;
}

// A read-only line whose text can be selected with the mouse. Plain-text format keeps a path
// containing < or & from being read as rich text. The Ignored horizontal policy lets the layout
// shrink the label below its text width, so setElidedText decides what fits.
QLabel *selectableLine(const QString &objectName)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Shows the text shortened in the middle, with the full text kept in the tooltip. The width is
// floored at 200 px: before layout, a label that is 0 px wide still gets 200 px of text rather
// than just an ellipsis. The elision is computed once per call, so a later resize keeps the old
// cut until the next refresh.
void setElidedText(QLabel *label, const QString &text)
{
    label->setToolTip(text);
    label->setText(
            label->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(label->width(), 200)));
}

// Text in a tone of the palette it sits in, in either appearance.
void setTextTone(QWidget *widget, QColor (*tone)(const QPalette &))
{
    // derive is handed a function rather than a colour, so the tone is worked out from whatever
    // palette the widget currently has.
    PaletteFollower::derive(widget, [tone](QPalette &palette) {
        palette.setColor(QPalette::WindowText, tone(palette));
    });
}

} // namespace

// The header and status bar are created in the initializer list because header() and statusBar()
// hand them out. The card builders must run before refresh, which dereferences every pointer they
// assign.
ConfigurationDetailView::ConfigurationDetailView(ConfigurationEditorModel *model,
                                                 ConfigurationRunControlModel *runControl,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_form(new QWidget)
    , m_header(new ConfigurationDetailHeader(model))
    , m_statusBar(new ConfigurationStatusBar(model, runControl))
{
    setObjectName(QStringLiteral("configurationDetailView"));
    setMinimumWidth(480);

    QWidget *form = m_form;
    form->setObjectName(QStringLiteral("configurationForm"));
    auto *formLayout = new QVBoxLayout(form);
    // The form's padding is 22 px left and right and 20 px top and bottom, with 18 px between
    // cards, taken from the constants in the header.
    formLayout->setContentsMargins(
            formHorizontalPadding, formVerticalPadding, formHorizontalPadding, formVerticalPadding);
    formLayout->setSpacing(formSpacing);
    // The cards appear top to bottom in the order of these calls.
    formLayout->addWidget(projectCard());
    formLayout->addWidget(runCard());
    formLayout->addWidget(optionsCard());
    // The stretch keeps the cards packed at the top when the viewport is taller than the form.
    formLayout->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("configurationFormScroll"));
    scroll->setWidget(form);
    // Resizable, so the form follows the viewport's width. With the horizontal bar always off,
    // nothing scrolls sideways; long texts elide instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the form's controls, which scroll themselves into view; a stop on the scroll
    // area itself would show nothing (the form is disabled until its configuration is shown).
    scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area, its viewport and the form each take the editor background as their Window
    // colour, so no layer shows a different colour at the edges or below the last card. The colour
    // is resolved against each layer's own palette.
    for (QWidget *layer : {static_cast<QWidget *>(scroll), scroll->viewport(), form}) {
        PaletteFollower::derive(layer, [](QPalette &palette) {
            palette.setColor(QPalette::Window,
                             Palette::configurationEditorBackground().resolved(palette));
        });
    }
    // Without auto-fill the form would not paint its Window colour, and the viewport's background
    // would show through instead.
    form->setAutoFillBackground(true);

    // Zero margins and spacing put the header, form and status bar flush against each other. Only
    // the scroll area has stretch, so the header and bar keep their natural heights.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_statusBar);

    // refresh runs on every change, and once right away so the controls show the model before any
    // change is signalled.
    connect(m_model, &ConfigurationEditorModel::changed, this, &ConfigurationDetailView::refresh);
    refresh();
}

// Builds the project card. Its top row holds the project tile, the name, the path line and a
// Choose… button. Below it come a divider and the Detected Container row, which refresh shows only
// when there are at least two containers to choose from.
QWidget *ConfigurationDetailView::projectCard()
{
    // This starting symbol matches the one refresh uses when no container is selected.
    m_projectTile
            = new ConfigurationIconTile(QStringLiteral("folder.badge.questionmark"), 38, true);
    m_projectTile->setObjectName(QStringLiteral("configurationProjectTile"));
    m_projectName = new ElidedText(QString(),
                                   KitStyle::systemFont(14, QFont::DemiBold),
                                   ElidedText::Tone::primary,
                                   Qt::ElideMiddle);
    m_projectName->setObjectName(QStringLiteral("configurationProjectName"));
    m_projectPath = selectableLine(QStringLiteral("configurationProjectPath"));
    setTextTone(m_projectPath, &Palette::secondaryColor);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(m_projectName);
    texts->addWidget(m_projectPath);

    QPushButton *choose = pushButton(
            QStringLiteral("configurationChooseProject"),
            QStringLiteral("Choose…"),
            QStringLiteral("Choose a project, workspace, or a folder that contains one."));
    // Choosing is left to the model; the card shows the result only when the model signals changed
    // and refresh runs.
    connect(choose, &QPushButton::clicked, m_model, &ConfigurationEditorModel::chooseProject);

    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(14, 14, 14, 14);
    rowLayout->setSpacing(13);
    rowLayout->addWidget(m_projectTile);
    rowLayout->addLayout(texts, 1);
    rowLayout->addWidget(choose);

    m_containerMenu = menu(QStringLiteral("configurationContainerMenu"),
                           QStringLiteral("Detected Container"));
    // QComboBox emits activated only when the user picks an item, not when fill sets the current
    // index, so refilling the menu never writes back to the model. The value sent is the item's
    // data, which refresh sets to the container's path.
    connect(m_containerMenu, &QComboBox::activated, this, [this](int index) {
        m_model->selectContainer(m_containerMenu->itemData(index).toString());
    });
    m_containerDivider = new ConfigurationCardDivider;
    m_containerRow
            = new ConfigurationCardRow(QStringLiteral("Detected Container"), m_containerMenu);
    // The divider and the row are kept as members so refresh can hide or show them together.
    return new ConfigurationCard({row, m_containerDivider, m_containerRow});
}

// Builds the run-target card. It holds the Scheme, Destination and Build Configuration menus, each
// sending the chosen item's data to the model. A Manage… button sits beside the destination menu,
// and a caption below the card is filled in by refresh.
QWidget *ConfigurationDetailView::runCard()
{
    m_schemeMenu = menu(QStringLiteral("configurationSchemeMenu"), QStringLiteral("Scheme"));
    connect(m_schemeMenu, &QComboBox::activated, this, [this](int index) {
        m_model->selectScheme(m_schemeMenu->itemData(index).toString());
    });

    m_destinationMenu
            = menu(QStringLiteral("configurationDestinationMenu"), QStringLiteral("Destination"));
    connect(m_destinationMenu, &QComboBox::activated, this, [this](int index) {
        m_model->selectDestination(m_destinationMenu->itemData(index).toString());
    });
    m_manage = pushButton(
            QStringLiteral("configurationManageSimulators"),
            QStringLiteral("Manage…"),
            QStringLiteral("Create, duplicate, or delete simulators without opening Xcode"));
    // The click is forwarded as this view's own signal rather than handled here.
    connect(m_manage,
            &QPushButton::clicked,
            this,
            &ConfigurationDetailView::manageSimulatorsRequested);
    // Zero margins, so the menu and button line up with the single controls in the other rows.
    auto *destinationControls = new QWidget;
    auto *destinationLayout = new QHBoxLayout(destinationControls);
    destinationLayout->setContentsMargins(0, 0, 0, 0);
    destinationLayout->setSpacing(8);
    destinationLayout->addWidget(m_destinationMenu);
    destinationLayout->addWidget(m_manage);

    m_buildConfigurationMenu = menu(QStringLiteral("configurationBuildConfigurationMenu"),
                                    QStringLiteral("Build Configuration"));
    // Same pattern as the other menus: only a user's choice reaches the model, and it sends the
    // entry's data, which here is the configuration name itself.
    connect(m_buildConfigurationMenu, &QComboBox::activated, this, [this](int index) {
        m_model->setSelectedBuildConfiguration(
                m_buildConfigurationMenu->itemData(index).toString());
    });

    auto *card = new ConfigurationCard(
            {new ConfigurationCardRow(QStringLiteral("Scheme"), m_schemeMenu),
             new ConfigurationCardDivider,
             new ConfigurationCardRow(QStringLiteral("Destination"), destinationControls),
             new ConfigurationCardDivider,
             new ConfigurationCardRow(QStringLiteral("Build Configuration"),
                                      m_buildConfigurationMenu)});

    m_runCaption = new ElidedText(
            QString(), KitStyle::subheadlineFont(), ElidedText::Tone::tertiary, Qt::ElideMiddle);
    m_runCaption->setObjectName(QStringLiteral("configurationRunCaption"));

    // The card and caption are stacked with no spacing. The caption layout's 7 px top margin and 4
    // px side margins place the caption just under the card, slightly inset.
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(card);
    auto *caption = new QHBoxLayout;
    caption->setContentsMargins(4, 7, 4, 0);
    caption->addWidget(m_runCaption);
    layout->addLayout(caption);
    return column;
}

// Builds the options card from two disclosure sections separated by a divider. Launch Options
// holds the inherit and uninstall toggles and the arguments and environment fields. Signing &
// Toolchain holds the provisioning toggle, the Xcode menu with Choose Other…, and the
// developer-directory line.
QWidget *ConfigurationDetailView::optionsCard()
{
    m_inheritToggle = new ConfigurationToggleRow(
            QStringLiteral("Inherit enabled arguments and environment from the scheme"),
            QString(),
            true,
            true);
    m_inheritToggle->setObjectName(QStringLiteral("configurationInheritToggle"));
    // Each toggle writes straight to its model setter; the view keeps no copy of the value.
    connect(m_inheritToggle,
            &ConfigurationToggleRow::isOnChanged,
            m_model,
            &ConfigurationEditorModel::setInheritsSchemeLaunchSettings);

    m_uninstallToggle = new ConfigurationToggleRow(
            QStringLiteral("Remove the app from the Simulator before each run"),
            QStringLiteral("Uninstalls the existing app and its local app container before "
                           "installing the new build. This does not erase the Simulator or reset "
                           "Keychain and shared system data."),
            false,
            true);
    m_uninstallToggle->setObjectName(QStringLiteral("configurationUninstallToggle"));
    connect(m_uninstallToggle,
            &ConfigurationToggleRow::isOnChanged,
            m_model,
            &ConfigurationEditorModel::setUninstallSimulatorAppBeforeRun);

    m_arguments = new MultilineEntryField(
            QStringLiteral("Additional Arguments"),
            QStringLiteral("-com.apple.CoreData.SQLDebug 1"),
            QStringLiteral("One argument per line, appended after any arguments inherited from "
                           "the scheme."),
            std::nullopt,
            QString(),
            52);
    m_arguments->setObjectName(QStringLiteral("configurationArgumentsField"));
    // Every edit goes to the model as it is typed; refresh compares before writing the text back
    // (see there).
    connect(m_arguments,
            &MultilineEntryField::textChanged,
            m_model,
            &ConfigurationEditorModel::setAdditionalArgumentsText);

    m_environment = new MultilineEntryField(
            QStringLiteral("Environment Overrides"),
            QStringLiteral("KEY=VALUE"),
            QStringLiteral("One KEY=VALUE pair per line, applied after any environment inherited "
                           "from the scheme."),
            QStringLiteral("Stored locally in plain text — do not place secrets here."),
            QString(),
            52);
    m_environment->setObjectName(QStringLiteral("configurationEnvironmentField"));
    connect(m_environment,
            &MultilineEntryField::textChanged,
            m_model,
            &ConfigurationEditorModel::setEnvironmentOverridesText);

    m_launchSection = new ConfigurationDisclosureSection(
            QStringLiteral("Launch Options"),
            QString(),
            false,
            {m_inheritToggle, m_uninstallToggle, m_arguments, m_environment});
    m_launchSection->setObjectName(QStringLiteral("configurationLaunchSection"));

    m_provisioningToggle = new ConfigurationToggleRow(
            QStringLiteral("Allow Xcode to update provisioning and register this device"),
            QString(),
            false,
            false);
    m_provisioningToggle->setObjectName(QStringLiteral("configurationProvisioningToggle"));
    connect(m_provisioningToggle,
            &ConfigurationToggleRow::isOnChanged,
            m_model,
            &ConfigurationEditorModel::setAllowProvisioningUpdates);

    // The Xcode label sits on the left; the stretch added below pushes the menu and the Choose
    // Other… button to the right edge.
    auto *xcodeLabel = new TextBlock(
            QStringLiteral("Xcode"), KitStyle::calloutFont(), TextBlock::Tone::secondary);
    m_xcodeMenu = menu(QStringLiteral("configurationXcodeMenu"), QStringLiteral("Xcode"));
    connect(m_xcodeMenu, &QComboBox::activated, this, [this](int index) {
        m_model->selectXcode(m_xcodeMenu->itemData(index).toString());
    });
    QPushButton *chooseXcode
            = pushButton(QStringLiteral("configurationChooseXcode"),
                         QStringLiteral("Choose Other…"),
                         QStringLiteral("Choose a full Xcode application from another location."));
    connect(chooseXcode, &QPushButton::clicked, m_model, &ConfigurationEditorModel::chooseXcode);
    auto *xcodeRow = new QWidget;
    auto *xcodeLayout = new QHBoxLayout(xcodeRow);
    xcodeLayout->setContentsMargins(0, 0, 0, 0);
    xcodeLayout->setSpacing(10);
    xcodeLayout->addWidget(xcodeLabel);
    xcodeLayout->addStretch(1);
    xcodeLayout->addWidget(m_xcodeMenu);
    xcodeLayout->addWidget(chooseXcode);

    // A monospaced, tertiary-tone line that refresh hides whenever no Xcode is selected.
    m_developerDirectory = selectableLine(QStringLiteral("configurationDeveloperDirectory"));
    m_developerDirectory->setFont(KitStyle::monospacedFont(10));
    setTextTone(m_developerDirectory, &Palette::tertiaryColor);

    m_signingSection = new ConfigurationDisclosureSection(
            QStringLiteral("Signing & Toolchain"),
            QString(),
            false,
            {m_provisioningToggle, xcodeRow, m_developerDirectory});
    m_signingSection->setObjectName(QStringLiteral("configurationSigningSection"));

    return new ConfigurationCard({m_launchSection, new ConfigurationCardDivider, m_signingSection});
}

// Pushes every published model value into the controls. It runs on each changed signal, so it must
// be safe to repeat and cannot rely on earlier state. Menus are rebuilt from full entry lists each
// time, and a placeholder entry with empty data fills any menu that would otherwise be empty.
void ConfigurationDetailView::refresh()
{
    // Until the configuration under edit is shown, the form is empty and takes no input: what
    // was typed there would belong to no configuration.
    m_form->setEnabled(!m_model->isAwaitingConfiguration());

    // The project.
    const std::optional<ProjectContainer> container = m_model->selectedContainer();
    // No container shows the question-mark folder, a workspace shows the stacked symbol, and any
    // other kind shows a plain folder. The name is the last path component: for /a/b/App.xcodeproj
    // the card shows App.xcodeproj.
    m_projectTile->setSymbolName(!container ? QStringLiteral("folder.badge.questionmark")
                                         : container->kind == ProjectContainerKind::workspace
                                         ? QStringLiteral("square.stack.3d.up")
                                         : QStringLiteral("folder"));
    m_projectName->setText(container ? QFileInfo(container->path).fileName()
                                     : QStringLiteral("No Project Selected"));
    // A real path is shown in the monospaced font; the hint sentence shown when nothing is chosen
    // uses the caption font.
    m_projectPath->setFont(container ? KitStyle::monospacedFont(10) : KitStyle::captionFont());
    setElidedText(m_projectPath,
                  container ? container->path
                            : QStringLiteral("Choose a project, workspace, or a folder that "
                                             "contains one."));
    // Each entry shows a container's file name and carries its full path as data, which the
    // activated handler passes to selectContainer.
    const QList<ProjectContainer> containers = m_model->containers();
    QList<MenuEntry> containerEntries;
    for (const ProjectContainer &each : containers)
        containerEntries.append({QFileInfo(each.path).fileName(), each.path, {}});
    fill(m_containerMenu, containerEntries, m_model->selectedContainerID());
    // With zero or one container there is nothing to choose, so the row and its divider hide
    // together; at two or more, both show.
    m_containerRow->setVisible(containers.size() >= 2);
    m_containerDivider->setVisible(containers.size() >= 2);

    // The run target.
    QList<MenuEntry> schemes;
    for (const QString &scheme : m_model->schemes())
        schemes.append({scheme, scheme, {}});
    // A placeholder whose data is empty, so activating it sends an empty string to selectScheme.
    if (schemes.isEmpty())
        schemes.append({QStringLiteral("Choose a project first"), QString(), {}});
    fill(m_schemeMenu, schemes, m_model->selectedScheme());

    QList<MenuEntry> destinations;
    // A destination that cannot run stays in the list with " — Unavailable" appended and a warning
    // symbol. It keeps its real id as data, so it can still be seen and selected.
    for (const RunDestination &destination : m_model->destinations()) {
        if (destination.isRunnable())
            destinations.append({destination.name, destination.id(), destination.symbolName()});
        else
            destinations.append({destination.name + QStringLiteral(" — Unavailable"),
                                 destination.id(),
                                 QStringLiteral("exclamationmark.triangle")});
    }
    // Added only when the model lists no destinations at all.
    if (destinations.isEmpty())
        destinations.append({QStringLiteral("No Runnable Destinations"), QString(), {}});
    fill(m_destinationMenu, destinations, m_model->selectedDestinationID());
    // Manage… is enabled only when an Xcode is selected and the model is not loading.
    m_manage->setEnabled(m_model->selectedXcode().has_value() && !m_model->isLoading());

    QList<MenuEntry> buildConfigurations;
    for (const QString &name : m_model->buildConfigurations())
        buildConfigurations.append({name, name, {}});
    fill(m_buildConfigurationMenu, buildConfigurations, m_model->selectedBuildConfiguration());

    const QString summary = m_model->destinationSummary();
    // An empty summary falls back to a fixed sentence about how the scheme is built and launched.
    m_runCaption->setText(summary.isEmpty()
                                  ? QStringLiteral("Quillstem builds this scheme with xcodebuild "
                                                   "and launches it on the selected destination.")
                                  : summary);

    // The options.
    const std::optional<RunDestination> destination = m_model->selectedDestination();
    // Both are false when no destination is selected, and at most one of them is ever true.
    const bool isSimulator = destination && destination->kind() == RunDestinationKind::simulator;
    const bool isDevice = destination && destination->kind() == RunDestinationKind::device;
    m_launchSection->setSummary(m_model->launchOptionsSummary());
    m_signingSection->setSummary(m_model->signingSummary());
    m_inheritToggle->setOn(m_model->inheritsSchemeLaunchSettings());
    m_inheritToggle->captionText()->setText(m_model->inheritedLaunchSettingsSummary());
    // The uninstall option applies only to simulators, so it is hidden for other destinations. Its
    // stored value is still set, so it shows correctly when a simulator is chosen again.
    m_uninstallToggle->setVisible(isSimulator);
    m_uninstallToggle->setOn(m_model->uninstallSimulatorAppBeforeRun());
    // The text is replaced only when it differs. Each keystroke reaches the model and comes back
    // here through changed, and rewriting identical text on every refresh could disturb the caret
    // while the user is typing.
    if (m_arguments->text() != m_model->additionalArgumentsText())
        m_arguments->setText(m_model->additionalArgumentsText());
    if (m_environment->text() != m_model->environmentOverridesText())
        m_environment->setText(m_model->environmentOverridesText());
    m_provisioningToggle->setOn(m_model->allowProvisioningUpdates());
    // The provisioning value is always shown, but its switch works only for a physical device; the
    // caption below explains which of the two cases applies.
    m_provisioningToggle->setSwitchEnabled(isDevice);
    m_provisioningToggle->captionText()->setText(
            isDevice ? QStringLiteral("Lets xcodebuild modify certificates, profiles, App IDs, "
                                      "and registered devices through your Apple developer "
                                      "account.")
                     : QStringLiteral("Available only when the destination is a physical device."));

    QList<MenuEntry> xcodes;
    for (const XcodeInstallation &xcode : m_model->xcodes())
        xcodes.append({xcode.displayName(), xcode.developerDirectory, {}});
    if (xcodes.isEmpty())
        xcodes.append({QStringLiteral("No Xcode Found"), QString(), {}});
    fill(m_xcodeMenu, xcodes, m_model->selectedXcodeID());
    const std::optional<XcodeInstallation> xcode = m_model->selectedXcode();
    // With no Xcode selected the line is hidden, and its text is also set to empty so no earlier
    // path remains in its tooltip.
    m_developerDirectory->setVisible(xcode.has_value());
    setElidedText(m_developerDirectory, xcode ? xcode->developerDirectory : QString());
}
