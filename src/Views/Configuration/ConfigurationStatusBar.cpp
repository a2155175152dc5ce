/*
 * Builds the bottom strip once in the constructor, wires its buttons to the editor and run control
 * models, and redraws it in refresh after each change the run control model reports. Button clicks
 * re-check the editor before acting, because the enabled state only reflects the last refresh.
 * Return reaches Save only through triggerDefaultAction, which clicks the button so that the same
 * check applies. refresh reads the error, the caption, draft or saved state and the run button's
 * description, and sets visibility, enabled state and text from them alone.
 */
#include "Views/Configuration/ConfigurationStatusBar.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "ViewModels/Configuration/ConfigurationRunControlModel.h"
#include "Views/Form/ElidedText.h"
#include "WidgetKit/BusyIndicator.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaletteFollower.h"
#include "WidgetKit/SymbolImageView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Auto-default is turned off because Return is routed through the view's keyPressEvent to
// triggerDefaultAction rather than to whichever button has focus.
QPushButton *button(const QString &objectName, const QString &title, const QString &help)
{
    auto *result = new QPushButton(title);
    result->setObjectName(objectName);
    result->setToolTip(help);
    result->setAutoDefault(false);
    return result;
}

} // namespace

// The parts are created without a parent; the layouts below reparent them to this bar.
ConfigurationStatusBar::ConfigurationStatusBar(ConfigurationEditorModel *model,
                                               ConfigurationRunControlModel *runControl,
                                               QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_runControl(runControl)
    , m_banner(new QWidget)
    , m_errorMessage(new QLabel)
    , m_bannerDivider(new CardDivider(0))
    , m_loading(new BusyIndicator)
    , m_caption(new ElidedText(
              QString(), KitStyle::subheadlineFont(), ElidedText::Tone::secondary, Qt::ElideRight))
    , m_save(button(
              QStringLiteral("configurationSaveButton"),
              QStringLiteral("Save Configuration"),
              QStringLiteral("Save this configuration and make it the one the panel icon runs.")))
    , m_duplicate(button(
              QStringLiteral("configurationDuplicateButton"),
              QStringLiteral("Duplicate"),
              QStringLiteral("Save a copy of this configuration without changing the active one.")))
    , m_makeActive(button(QStringLiteral("configurationMakeActiveButton"),
                          QStringLiteral("Make Active"),
                          QStringLiteral("Make this the configuration the panel icon runs.")))
    , m_run(button(QStringLiteral("configurationRunButton"), QStringLiteral("Run"), QString()))
{
    setObjectName(QStringLiteral("configurationStatusBar"));
    m_banner->setObjectName(QStringLiteral("configurationErrorBanner"));
    m_errorMessage->setObjectName(QStringLiteral("configurationErrorMessage"));
    m_loading->setObjectName(QStringLiteral("configurationLoadingIndicator"));
    m_caption->setObjectName(QStringLiteral("configurationStatusCaption"));

    // The banner: a red wash behind a warning symbol and the whole message, never cut short.
    m_banner->setAutoFillBackground(true);
    // The wash is the system red at 12% opacity laid over the widget's own window colour, so it
    // tints the background rather than replacing it.
    PaletteFollower::derive(m_banner, [](QPalette &palette) {
        palette.setColor(QPalette::Window,
                         Palette::over(Palette::withOpacity(Palette::systemRed(), 0.12),
                                       palette.color(QPalette::Window)));
    });
    // Plain text shows markup characters in a message as typed; wrapping keeps the whole message
    // visible, and selection lets the user copy it.
    m_errorMessage->setTextFormat(Qt::PlainText);
    m_errorMessage->setWordWrap(true);
    m_errorMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorMessage->setFont(KitStyle::calloutFont());
    auto *bannerLayout = new QHBoxLayout(m_banner);
    bannerLayout->setContentsMargins(horizontalInset, 10, horizontalInset, 10);
    bannerLayout->setSpacing(8);
    bannerLayout->addWidget(new SymbolImageView(QStringLiteral("exclamationmark.triangle.fill"),
                                                Palette::systemRed(),
                                                14),
                            0,
                            Qt::AlignTop);
    bannerLayout->addWidget(m_errorMessage, 1);

    // canSave is asked again at click time, since the button's enabled state may lag behind the
    // model until the next refresh.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_model->canSave())
            m_model->save(true);
    });
    connect(m_duplicate, &QPushButton::clicked, m_model, &ConfigurationEditorModel::duplicate);
    // The action needs a selected saved configuration: without its id there is nothing to make
    // active.
    connect(m_makeActive, &QPushButton::clicked, this, [this] {
        if (m_model->canSave() && m_model->selectedSavedConfigurationID())
            m_model->makeActive(m_model->selectedSavedConfigurationID());
    });
    connect(m_run, &QPushButton::clicked, m_runControl, &ConfigurationRunControlModel::trigger);

    auto *row = new QWidget;
    row->setFixedHeight(rowHeight);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(horizontalInset, 0, horizontalInset, 0);
    rowLayout->setSpacing(itemSpacing);
    rowLayout->addWidget(m_loading);
    rowLayout->addWidget(m_caption, 1);
    // Widens the gap before the buttons by 12 - 10 = 2 pixels beyond the layout's normal spacing.
    rowLayout->addSpacing(12 - itemSpacing);
    for (QPushButton *each : {m_save, m_duplicate, m_makeActive, m_run})
        rowLayout->addWidget(each);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The banner's divider is shown and hidden together with the banner in refresh, so with no
    // error only the top divider and the row remain.
    layout->addWidget(new CardDivider(0));
    layout->addWidget(m_banner);
    layout->addWidget(m_bannerDivider);
    layout->addWidget(row);

    // The run control model passes on every change of the editor as well.
    connect(m_runControl,
            &ConfigurationRunControlModel::changed,
            this,
            &ConfigurationStatusBar::refresh);
    // Draws the first state before any change arrives.
    refresh();
}

bool ConfigurationStatusBar::triggerDefaultAction()
{
    // Returns false for every other kind of default action, so the caller can pass Return on to
    // the base handler.
    if (m_model->defaultAction().kind != ConfigurationDefaultAction::Kind::save)
        return false;
    m_save->click();
    return true;
}

void ConfigurationStatusBar::refresh()
{
    const std::optional<QString> error = m_model->errorMessage();
    m_banner->setVisible(error.has_value());
    m_bannerDivider->setVisible(error.has_value());
    m_errorMessage->setText(error.value_or(QString()));
    // The screen-reader name carries the message after an "Error: " prefix; with no error it is
    // just that prefix on a hidden banner.
    m_banner->setAccessibleName(QStringLiteral("Error: ") + error.value_or(QString()));

    const ConfigurationStatusCaption caption = m_runControl->caption();
    m_loading->setVisible(caption.showsProgress);
    m_caption->setText(caption.text);

    // A draft shows only Save; a saved configuration shows Duplicate and Make Active, and Make
    // Active is also disabled while the active configuration is already selected.
    const bool isDraft = m_model->isDraft();
    const bool canSave = m_model->canSave();
    m_save->setVisible(isDraft);
    m_save->setEnabled(canSave);
    m_duplicate->setVisible(!isDraft);
    m_duplicate->setEnabled(canSave);
    m_makeActive->setVisible(!isDraft);
    m_makeActive->setEnabled(canSave && !m_model->isActiveConfigurationSelected());

    const ConfigurationRunButton run = m_runControl->button();
    m_run->setVisible(run.visible);
    // A hidden Run button keeps its last symbol, title and tooltip until it is shown again.
    if (!run.visible)
        return;
    // run.stops switches the button between destructive styling with a stop symbol and normal
    // styling with a play symbol.
    PaletteFollower::setDestructive(m_run, run.stops);
    PaletteFollower::setSymbol(m_run,
                               SymbolImages::icon(run.stops ? QStringLiteral("stop.fill")
                                                            : QStringLiteral("play.fill")));
    m_run->setText(run.title);
    m_run->setEnabled(run.enabled);
    m_run->setToolTip(run.toolTip);
}
