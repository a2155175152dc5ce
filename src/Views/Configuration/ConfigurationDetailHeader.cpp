/*
 * Builds the top row of the configuration form and keeps it in step with ConfigurationEditorModel.
 * On each changed signal it first checks whether the sidebar selection moved, which discards an
 * edit begun on another item. refresh() then redraws the tile, name, placeholder and pill, and
 * chooses whether the name or its editor shows. Renaming goes through a
 * ConfigurationNameEditingSession: key presses, focus loss and closing all funnel into endEditing.
 * That method finishes the session against the current item and calls rename() only when
 * committing with a text.
 */
#include "Views/Configuration/ConfigurationDetailHeader.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "Views/Form/ConfigurationIconTile.h"
#include "Views/Form/ElidedText.h"
#include "Views/Form/StatusPill.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaletteFollower.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by the name label and the editor, so swapping between them keeps the same type.
QFont headlineFont()
{
    return KitStyle::systemFont(13, QFont::DemiBold);
}

// The pill's look for each save state; a saved configuration that is not active shows none.
void showSaveState(StatusPill *pill, ConfigurationSaveState state)
{
    // No tint: the secondary text colour of the header, in either appearance.
    const QColor secondary;
    switch (state) {
    case ConfigurationSaveState::draft:
        pill->set(QStringLiteral("Not saved yet"), secondary, QStringLiteral("Not saved yet"));
        break;
    case ConfigurationSaveState::unsavedChanges:
        pill->set(QStringLiteral("Unsaved changes"),
                  QColor(255, 149, 0),
                  QStringLiteral("Unsaved changes"));
        break;
    case ConfigurationSaveState::saved:
        pill->set(QStringLiteral("Saved"),
                  secondary,
                  QStringLiteral("Saved, not the active configuration"));
        break;
    case ConfigurationSaveState::active:
        pill->set(QStringLiteral("Active in panel"),
                  Palette::systemGreen(),
                  QStringLiteral("Saved and active"));
        break;
    }
    // Only the saved state hides the pill; draft, unsaved changes and active all show it.
    pill->setVisible(state != ConfigurationSaveState::saved);
}

} // namespace

// m_lastItem starts as the current selection, so the first changed signal reacts only to a real
// switch.
ConfigurationDetailHeader::ConfigurationDetailHeader(ConfigurationEditorModel *model,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_lastItem(model->sidebarItem())
    , m_tile(new ConfigurationIconTile(QStringLiteral("square.dashed"), 24, true))
    , m_nameDisplay(new QWidget)
    , m_name(new ElidedText(QString(), headlineFont(), ElidedText::Tone::primary, Qt::ElideRight))
    , m_rename(new QToolButton)
    , m_nameEditor(new QLineEdit)
    , m_pill(new StatusPill(QString(), QColor()))
{
    setObjectName(QStringLiteral("configurationDetailHeader"));
    m_tile->setObjectName(QStringLiteral("configurationIconTile"));
    m_name->setObjectName(QStringLiteral("configurationName"));
    m_rename->setObjectName(QStringLiteral("configurationRename"));
    m_nameEditor->setObjectName(QStringLiteral("configurationNameEditor"));
    m_pill->setObjectName(QStringLiteral("configurationStatusPill"));

    m_rename->setAutoRaise(true);
    PaletteFollower::setSymbol(m_rename, SymbolImages::icon(QStringLiteral("pencil")));
    m_rename->setIconSize(QSize(11, 11));
    m_rename->setFixedSize(20, 20);
    m_rename->setToolTip(QStringLiteral("Rename Configuration"));
    // The button never takes keyboard focus; it is reached by clicking.
    m_rename->setFocusPolicy(Qt::NoFocus);
    connect(m_rename, &QToolButton::clicked, this, &ConfigurationDetailHeader::beginNameEditing);

    auto *display = new QHBoxLayout(m_nameDisplay);
    display->setContentsMargins(0, 0, 0, 0);
    display->setSpacing(5);
    display->addWidget(m_name);
    display->addWidget(m_rename);
    display->addStretch(1);
    // The display and the editor share one maximum width, so the row keeps its size when they
    // swap.
    m_nameDisplay->setMaximumWidth(nameMaximumWidth);

    m_nameEditor->setFont(headlineFont());
    m_nameEditor->setMinimumWidth(140);
    m_nameEditor->setMaximumWidth(nameMaximumWidth);
    m_nameEditor->setToolTip(QStringLiteral("Press Return to save the name or Escape to cancel."));
    m_nameEditor->setAccessibleName(QStringLiteral("Configuration name"));
    // Routes the editor's Return, Enter, Escape and focus-loss events through eventFilter below.
    m_nameEditor->installEventFilter(this);
    // Hidden until beginNameEditing; refresh keeps exactly one of the display and the editor
    // visible.
    m_nameEditor->hide();

    auto *row = new QWidget;
    row->setFixedHeight(rowHeight);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(horizontalInset, 0, horizontalInset, 0);
    rowLayout->setSpacing(itemSpacing);
    rowLayout->addWidget(m_tile, 0, Qt::AlignVCenter);
    rowLayout->addWidget(m_nameDisplay, 0, Qt::AlignVCenter);
    rowLayout->addWidget(m_nameEditor, 0, Qt::AlignVCenter);
    rowLayout->addStretch(1);
    rowLayout->addSpacing(12 - itemSpacing);
    rowLayout->addWidget(m_pill, 0, Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(row);
    layout->addWidget(new CardDivider(0));

    // The order matters: followSidebarItem may cancel the edit, and refresh then puts the name
    // display back.
    connect(m_model, &ConfigurationEditorModel::changed, this, [this] {
        followSidebarItem();
        refresh();
    });
    // Fills the header once before any change signal arrives.
    refresh();
}

QString ConfigurationDetailHeader::displayName() const
{
    // Until the form shows its configuration, the name is the stored one.
    const std::optional<QUuid> id = m_model->selectedSavedConfigurationID();
    // Applies only while the model is awaiting, a saved configuration is selected and it is found.
    // In every other case the effective name is used.
    if (m_model->isAwaitingConfiguration() && id) {
        if (const std::optional<RunnerConfiguration> stored = m_model->savedConfiguration(*id))
            return stored->name;
    }
    const QString name = m_model->effectiveName();
    // An empty name shows "Untitled Configuration", the same fallback the editor's placeholder
    // uses.
    return name.isEmpty() ? QStringLiteral("Untitled Configuration") : name;
}

void ConfigurationDetailHeader::refresh()
{
    const std::optional<RunDestination> destination = m_model->selectedDestination();
    m_tile->setSymbolName(destination ? destination->symbolName()
                                      : QStringLiteral("square.dashed"));
    const QString name = displayName();
    m_name->setText(name);
    m_nameDisplay->setToolTip(name);
    m_rename->setAccessibleName(QStringLiteral("Rename ") + name);
    const QString suggested = m_model->suggestedName();
    // A draft shows its suggested name as the placeholder. A saved configuration, or an empty
    // suggestion, gets "Untitled Configuration".
    m_nameEditor->setPlaceholderText(m_model->isDraft() && !suggested.isEmpty()
                                             ? suggested
                                             : QStringLiteral("Untitled Configuration"));
    showSaveState(m_pill, m_model->saveState());
    m_nameDisplay->setVisible(!m_session.isEditing());
    m_nameEditor->setVisible(m_session.isEditing());
}

void ConfigurationDetailHeader::followSidebarItem()
{
    const ConfigurationSidebarItem item = m_model->sidebarItem();
    // An unchanged selection returns early, so ordinary edits to the same configuration never
    // touch an open rename.
    if (item == m_lastItem)
        return;
    m_lastItem = item;
    // session.selection is the item the edit began on. It is dereferenced only after isEditing()
    // holds.
    if (m_session.isEditing() && *m_session.selection != item)
        cancelNameEdit();
}

void ConfigurationDetailHeader::beginNameEditing()
{
    // The session records the current sidebar item and starts its draft from the effective name.
    m_session = ConfigurationNameEditingSession::begin(m_model->sidebarItem(),
                                                       m_model->effectiveName());
    m_nameEditor->setText(m_session.draft);
    refresh();
    // Once the editor is on screen, unless the edit ended meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (m_session.isEditing()) {
            m_nameEditor->setFocus(Qt::OtherFocusReason);
            m_nameEditor->selectAll();
        }
    });
}

void ConfigurationDetailHeader::commitNameEdit()
{
    endEditing(true);
}

void ConfigurationDetailHeader::cancelNameEdit()
{
    endEditing(false);
}

void ConfigurationDetailHeader::endEditing(bool commit)
{
    if (m_isEnding)
        return;
    // Copies the typed text into the session first, so finish judges what the user entered.
    m_session.draft = m_nameEditor->text();
    // finish returns the text to commit, or none. A cancel, or a finish with no text, renames
    // nothing.
    const std::optional<QString> text = m_session.finish(m_model->sidebarItem());
    // Set across clearFocus and refresh: the editor's resulting focus loss reaches eventFilter and
    // calls commitNameEdit, and this flag makes that re-entry return at once.
    m_isEnding = true;
    if (m_nameEditor->hasFocus())
        m_nameEditor->clearFocus();
    refresh();
    m_isEnding = false;
    // The rename comes last, after the flag is cleared and the header is back in display mode.
    if (commit && text)
        m_model->rename(*text);
}

bool ConfigurationDetailHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nameEditor) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Both Return and the keypad Enter commit. Returning true consumes the key, so the
            // line edit never sees it.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                commitNameEdit();
                return true;
            }
            // Escape is likewise consumed, so it ends only the edit.
            if (key == Qt::Key_Escape) {
                cancelNameEdit();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && m_session.isEditing()) {
            // The window losing the keyboard (to another program, or to a question of ours over
            // it) or a menu opening leaves the edit open: the keys go on into the name once the
            // window has them back. Leaving the field within the window commits.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Any other reason, such as a click or Tab elsewhere in the window, commits.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                commitNameEdit();
        }
    }
    // Everything not consumed above, including the focus-out handled here, goes on to the base
    // filter.
    return QWidget::eventFilter(watched, event);
}

void ConfigurationDetailHeader::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Closed with the name still being edited, the window keeps what was typed, as leaving the
    // field does; a minimized one is still open. After the hide, not inside it: the rename rebuilds
    // the sidebar, whose widgets must not change while the closing window hands its focus on.
    if (event->spontaneous() || !m_session.isEditing())
        return;
    QTimer::singleShot(0, this, [this] {
        // Both conditions are checked again when the timer fires, since the edit may have ended or
        // the header been shown again in between.
        if (m_session.isEditing() && !isVisible())
            commitNameEdit();
    });
}
