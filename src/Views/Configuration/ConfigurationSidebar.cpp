/*
 * Lists the saved run configurations, plus the unsaved draft when there is one, as rows in a list
 * widget above a bar of New, Delete and Settings buttons. rebuild recreates every row from the
 * model on each changed signal and reselects the model's current item. A user's selection goes
 * back to the model through listSelectionChanged, which defers the call under a generation counter
 * so a later selection or a move by the model cancels it. Every path to deletion (bar button,
 * Delete or Backspace key, row context menu) goes through one reused confirmation box, which holds
 * the configuration in m_pendingDeletion until it closes.
 */
#include "Views/Configuration/ConfigurationSidebar.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ViewModels/Configuration/ConfigurationEditorModel.h"
#include "Views/Form/ConfigurationIconTile.h"
#include "Views/Form/ElidedText.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaletteFollower.h"
#include "WidgetKit/SymbolImageView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The item data role holding a row's identity: a configuration's QUuid, a null QUuid for the
// draft, and no data at all for section headers. itemFor and the double-click handler rely on this
// to tell the three apart.
constexpr int itemRole = Qt::UserRole + 1;

// Builds one row: an icon tile, the name (bold when active), a caption-sized subtitle, and a
// checkmark only on the active row. The accessible name joins the parts, e.g. title "Debug" and
// subtitle "Simulator" on the active row give "Debug, Simulator, active configuration".
QWidget *row(const QString &symbolName,
             const QString &title,
             bool isActive,
             const QString &subtitle,
             Qt::TextElideMode subtitleElision)
{
    auto *widget = new QWidget;
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(9);
    layout->addWidget(
            new ConfigurationIconTile(symbolName, ConfigurationSidebar::rowTileSize, false));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name
            = new ElidedText(title,
                             KitStyle::systemFont(12, isActive ? QFont::DemiBold : QFont::Normal),
                             ElidedText::Tone::primary,
                             Qt::ElideRight);
    name->setObjectName(QStringLiteral("configurationRowName"));
    auto *summary = new ElidedText(
            subtitle, KitStyle::captionFont(), ElidedText::Tone::secondary, subtitleElision);
    summary->setObjectName(QStringLiteral("configurationRowSummary"));
    texts->addWidget(name);
    texts->addWidget(summary);
    layout->addLayout(texts, 1);
    if (isActive) {
        auto *check = new SymbolImageView(
                QStringLiteral("checkmark"), SymbolImageView::Tone::secondary, 10);
        check->setObjectName(QStringLiteral("configurationRowCheckmark"));
        check->setToolTip(QStringLiteral("Active configuration"));
        layout->addWidget(check);
    }
    widget->setAccessibleName(title + QStringLiteral(", ") + subtitle
                              + (isActive ? QStringLiteral(", active configuration") : QString()));
    return widget;
}

// A row as wide as the list, whatever its text: names elide inside it, the checkmark stays at its
// end, and the list never scrolls sideways. Only the height comes from the row.
void place(QListWidget *list, QListWidgetItem *item, QWidget *widget)
{
    // A width of 0 in the size hint lets the list give the row its own full width; a row whose
    // widget wants 40 px of height gets the hint (0, 40).
    item->setSizeHint(QSize(0, widget->sizeHint().height()));
    list->setItemWidget(item, widget);
}

QListWidgetItem *sectionHeader(QListWidget *list, const QString &title)
{
    auto *item = new QListWidgetItem(list);
    // With no flags, a header cannot be selected or clicked, and it carries no itemRole data.
    item->setFlags(Qt::NoItemFlags);
    auto *label = new ElidedText(title,
                                 KitStyle::systemFont(11, QFont::DemiBold),
                                 ElidedText::Tone::secondary,
                                 Qt::ElideRight);
    label->setObjectName(QStringLiteral("configurationSectionHeader"));
    auto *header = new QWidget;
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(8, 10, 8, 4);
    layout->addWidget(label);
    place(list, item, header);
    return item;
}

// A flat 26×24 px bar button whose symbol follows the palette. NoFocus keeps Tab on the list, and
// the help text also serves as the accessible name.
QToolButton *barButton(const QString &objectName,
                       const QString &symbolName,
                       int symbolSize,
                       const QString &help)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    PaletteFollower::setSymbol(button, SymbolImages::icon(symbolName));
    button->setIconSize(QSize(symbolSize, symbolSize));
    button->setFixedSize(26, 24);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

ConfigurationSidebar::ConfigurationSidebar(ConfigurationEditorModel *model,
                                           std::function<void()> settingsAction,
                                           QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_list(new QListWidget)
    , m_delete(barButton(QStringLiteral("configurationDeleteButton"),
                         QStringLiteral("minus"),
                         12,
                         QStringLiteral("Delete Selected Configuration")))
{
    setObjectName(QStringLiteral("configurationSidebar"));
    m_list->setObjectName(QStringLiteral("configurationList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A selected row keeps its name, symbol and checkmark in their own colours on a light wash,
    // where the full accent would swallow the symbol and the checkmark.
    PaletteFollower::derive(m_list, [](QPalette &palette) { Palette::useQuietSelection(palette); });
    m_list->setContextMenuPolicy(Qt::DefaultContextMenu);
    // The list's own events are filtered for Delete and Backspace; the viewport's are filtered for
    // resizes and context menus, all handled in eventFilter.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    connect(m_list,
            &QListWidget::itemSelectionChanged,
            this,
            &ConfigurationSidebar::listSelectionChanged);
    // Double-clicking makes a saved configuration active. The draft (null id) and headers (no
    // data) are ignored.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        const QVariant id = item->data(itemRole);
        if (id.isValid() && !id.toUuid().isNull())
            m_model->makeActive(id.toUuid());
    });

    QToolButton *add = barButton(QStringLiteral("configurationNewButton"),
                                 QStringLiteral("plus"),
                                 12,
                                 QStringLiteral("New Configuration"));
    connect(add, &QToolButton::clicked, m_model, &ConfigurationEditorModel::newDraft);
    connect(m_delete,
            &QToolButton::clicked,
            this,
            &ConfigurationSidebar::requestDeletionOfSelected);
    QToolButton *settings = barButton(QStringLiteral("configurationSettingsButton"),
                                      QStringLiteral("gearshape"),
                                      14,
                                      QStringLiteral("Quillstem Settings"));
    // The settings action may be empty, in which case the button does nothing.
    connect(settings, &QToolButton::clicked, this, [settingsAction = std::move(settingsAction)] {
        if (settingsAction)
            settingsAction();
    });

    auto *bar = new QWidget;
    bar->setFixedHeight(barHeight);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 0, 10, 0);
    barLayout->setSpacing(2);
    barLayout->addWidget(add);
    barLayout->addWidget(m_delete);
    barLayout->addStretch(1);
    barLayout->addWidget(settings);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list, 1);
    layout->addWidget(new CardDivider(0));
    layout->addWidget(bar);

    // Rebuilds on every model change, and once now so the list is filled before the first signal.
    connect(m_model, &ConfigurationEditorModel::changed, this, &ConfigurationSidebar::rebuild);
    rebuild();
}

// Maps the selected row back to a sidebar item, where a null id means the draft. An empty
// selection gives nullopt.
std::optional<ConfigurationSidebarItem> ConfigurationSidebar::selection() const
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    const QUuid id = selected.first()->data(itemRole).toUuid();
    return id.isNull() ? ConfigurationSidebarItem::draft() : ConfigurationSidebarItem::saved(id);
}

// Searches the rows in order for the one showing an item, skipping headers. The draft matches a
// null id and a saved item matches its own id. Returns nullptr when the item has no row, e.g. a
// saved id that is no longer listed.
QListWidgetItem *ConfigurationSidebar::itemFor(const ConfigurationSidebarItem &wanted) const
{
    for (int index = 0; index < m_list->count(); ++index) {
        QListWidgetItem *item = m_list->item(index);
        const QVariant data = item->data(itemRole);
        if (!data.isValid())
            continue;
        const QUuid id = data.toUuid();
        if ((id.isNull() && wanted.isDraft()) || (wanted.savedID && *wanted.savedID == id))
            return item;
    }
    return nullptr;
}

void ConfigurationSidebar::rebuild()
{
    m_isRebuilding = true;
    // The blocker stops itemSelectionChanged during the clear and refill, so the rebuild never
    // looks like a user selection to listSelectionChanged.
    const QSignalBlocker blocker(m_list);
    // Read before clear, which drops the selection.
    const std::optional<ConfigurationSidebarItem> previous = selection();
    m_list->clear();
    const ConfigurationList configurations = m_model->savedConfigurations();
    const std::optional<QUuid> activeID = m_model->activeConfigurationID();

    // The draft row comes first. Its "Draft" header appears only when saved configurations follow,
    // so a lone draft has no header.
    if (m_model->isDraft()) {
        if (!configurations.isEmpty())
            sectionHeader(m_list, QStringLiteral("Draft"));
        const std::optional<RunDestination> destination = m_model->selectedDestination();
        const QString name = m_model->effectiveName();
        QWidget *widget
                = row(destination ? destination->symbolName() : QStringLiteral("square.dashed"),
                      name.isEmpty() ? QStringLiteral("New Configuration") : name,
                      false,
                      QStringLiteral("Not saved yet"),
                      Qt::ElideRight);
        widget->setObjectName(QStringLiteral("configurationDraftRow"));
        auto *item = new QListWidgetItem(m_list);
        // A null QUuid marks the draft row for selection() and itemFor.
        item->setData(itemRole, QUuid());
        place(m_list, item, widget);
    }
    if (!configurations.isEmpty()) {
        sectionHeader(m_list, QStringLiteral("Configurations"));
        for (const RunnerConfiguration &configuration : configurations) {
            const bool isActive = activeID && *activeID == configuration.id;
            QWidget *widget = row(configuration.destination.symbolName(),
                                  configuration.name,
                                  isActive,
                                  configuration.destinationSummary(),
                                  Qt::ElideMiddle);
            widget->setObjectName(QStringLiteral("configurationRow"));
            widget->setProperty("configurationID", configuration.id);
            auto *item = new QListWidgetItem(m_list);
            item->setData(itemRole, configuration.id);
            place(m_list, item, widget);
        }
    }
    // Delete is enabled only when the model's current item is a saved configuration.
    m_delete->setEnabled(m_model->selectedSavedConfigurationID().has_value());
    // An emptied selection stays empty until the editor's item changes.
    const bool modelMoved = m_lastFollowed != m_model->sidebarItem();
    if (modelMoved)
        ++m_selectionGeneration;
    // Case: if nothing was selected and the model has not moved, the list stays unselected. If the
    // model moved, its row is selected even when nothing was selected before.
    if (previous || modelMoved) {
        if (QListWidgetItem *item = itemFor(m_model->sidebarItem()))
            item->setSelected(true);
    }
    m_lastFollowed = m_model->sidebarItem();
    m_isRebuilding = false;
}

// Handles a user's selection. An empty selection, or one that is already the model's item, is
// ignored. Otherwise the call to the model's select is deferred to the next event-loop turn under
// a new generation number.
void ConfigurationSidebar::listSelectionChanged()
{
    const std::optional<ConfigurationSidebarItem> chosen = selection();
    if (!chosen || *chosen == m_model->sidebarItem())
        return;
    const quint64 generation = ++m_selectionGeneration;
    // After the list has finished its own update; a later selection or a change of the model's
    // item overtakes this one.
    QTimer::singleShot(0, this, [this, generation, item = *chosen] {
        if (generation != m_selectionGeneration)
            return;
        // Checked again because the model may already have moved to this item while the call was
        // waiting.
        if (m_model->sidebarItem() != item)
            m_model->select(item);
    });
}

// Acts on the model's selected saved configuration, not on the list's row. Nothing happens for the
// draft, or when the id no longer names a saved configuration.
void ConfigurationSidebar::requestDeletionOfSelected()
{
    const std::optional<QUuid> id = m_model->selectedSavedConfigurationID();
    if (!id)
        return;
    if (const std::optional<RunnerConfiguration> configuration = m_model->savedConfiguration(*id))
        requestDeletion(*configuration);
}

// The box is created once, parented to this view, and reused. A new request replaces
// m_pendingDeletion and the text. open() shows the box window-modal without blocking, and its
// finished signal reports the answer.
void ConfigurationSidebar::requestDeletion(const RunnerConfiguration &configuration)
{
    m_pendingDeletion = configuration;
    if (!m_confirmation) {
        m_confirmation = new QMessageBox(this);
        m_confirmation->setObjectName(QStringLiteral("configurationDeleteConfirmation"));
        m_confirmation->setIcon(QMessageBox::Warning);
        m_confirmation->setTextFormat(Qt::PlainText);
        m_confirmation->setWindowModality(Qt::WindowModal);
        m_confirmation->setInformativeText(
                QStringLiteral("This removes the saved configuration from Quillstem. Your project "
                               "is not affected."));
        QPushButton *remove
                = m_confirmation->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
        remove->setObjectName(QStringLiteral("configurationDeleteConfirm"));
        QPushButton *cancel
                = m_confirmation->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("configurationDeleteCancel"));
        // Cancel is both the default and the escape button, so Return or Esc keeps the
        // configuration.
        m_confirmation->setDefaultButton(cancel);
        m_confirmation->setEscapeButton(cancel);
        // Only a click on the captured Delete button counts as confirmation; any other way of
        // closing the box does not.
        connect(m_confirmation, &QMessageBox::finished, this, [this, remove] {
            confirmationFinished(m_confirmation->clickedButton() == remove);
        });
    }
    m_confirmation->setText(QStringLiteral("Delete “") + configuration.name + QStringLiteral("”?"));
    m_confirmation->open();
}

// exchange clears the pending configuration whatever the answer, so it can never be deleted by a
// later confirmation. Deletion uses the copy stored when the box opened.
void ConfigurationSidebar::confirmationFinished(bool confirmed)
{
    const std::optional<RunnerConfiguration> pending
            = std::exchange(m_pendingDeletion, std::nullopt);
    if (confirmed && pending)
        m_model->deleteConfiguration(*pending);
}

bool ConfigurationSidebar::eventFilter(QObject *watched, QEvent *event)
{
    // Delete and Backspace on the list are consumed and ask to delete the selected configuration.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            requestDeletionOfSelected();
            return true;
        }
    }
    // A list that only narrows keeps its rows at the old width (it lays out again only when it
    // grows): set them to the new one, after the list has taken its resize.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(m_list, "updateEditorGeometries", Qt::QueuedConnection);
    // The menu appears only on saved rows: headers, the draft and empty space give a null id, and
    // the event is consumed with no menu. exec blocks until the menu closes; the configuration is
    // then looked up by id, so one removed in the meantime is skipped.
    if (watched == m_list->viewport() && event->type() == QEvent::ContextMenu) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        QListWidgetItem *item = m_list->itemAt(menuEvent->pos());
        const QUuid id = item ? item->data(itemRole).toUuid() : QUuid();
        if (id.isNull())
            return true;
        QMenu menu;
        QAction *remove = menu.addAction(QStringLiteral("Delete…"));
        remove->setObjectName(QStringLiteral("configurationRowDelete"));
        if (menu.exec(menuEvent->globalPos()) == remove) {
            if (const std::optional<RunnerConfiguration> configuration
                = m_model->savedConfiguration(id))
                requestDeletion(*configuration);
        }
        return true;
    }
    // Every other event goes on to the base class.
    return QWidget::eventFilter(watched, event);
}
