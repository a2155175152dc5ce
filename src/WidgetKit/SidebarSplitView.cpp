/*
 * Builds a two-column settings view: a list sidebar of section headers and entry rows beside a
 * detail column. The detail column holds one pane at a time, made by the caller's builder from the
 * selected id. m_selection is the source of truth. setSelection stores it, mirrors it into the
 * list through showSelection, rebuilds the pane and emits; user choices in the list arrive in
 * sidebarSelectionChanged, which routes back into setSelection. Each entry is a QListWidgetItem
 * holding its id under itemIdRole, with a SidebarRow in an inset holder as its item widget, while
 * SidebarDelegate paints only the highlight and the focus ring behind it.
 */
#include "SidebarSplitView.h"

#include "ContinuousShape.h"
#include "ControlStates.h"
#include "KitStyle.h"
#include "Look/Palette.h"
#include "PaletteFollower.h"
#include "PaneLayout.h"
#include "SidebarRow.h"
#include "TextBlock.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The role under which each selectable item stores its entry id; header items set none.
constexpr int itemIdRole = Qt::UserRole + 1;
// The sidebar list's own insets around each entry, and the rounded highlight behind it.
constexpr int listHorizontalInset = 8;
// Rows sit this much further in than the highlight, so their texts keep room inside the rounded
// shape: 8 + 8 = 16 from the list's edge, against the highlight's 8.
constexpr int rowHorizontalInset = 8;
constexpr int rowVerticalInset = 2;
constexpr int listVerticalInset = 8;
constexpr qreal highlightRadius = 6;
// Extra room above and below a section header's text, so it separates the groups.
constexpr int headerTopInset = 10;
constexpr int headerBottomInset = 4;

// Paints the selection as a rounded highlight inset from the sidebar's edges; the entries
// themselves are widgets over it.
class SidebarDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The index is unused; what is drawn depends only on the option's selected and focus states.
    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        // The list has the keyboard focus, brought there by the keyboard: its current entry
        // shows it.
        const bool focused = (option.state & QStyle::State_HasFocus)
                && (option.state & QStyle::State_KeyboardFocusChange);
        if (!selected && !focused)
            return;
        // Full item height, but listHorizontalInset short of each side: a 260-wide item gets a
        // highlight from x 8 to 252.
        const QRectF highlight
                = QRectF(option.rect).adjusted(listHorizontalInset, 0, -listHorizontalInset, 0);
        if (selected) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(ContinuousShape::continuousRoundedRect(highlight, highlightRadius),
                              Palette::strongSelection(option.palette));
            painter->restore();
        }
        // The ring sits 1 pixel inside the highlight with a radius 1 smaller, so its curve follows
        // the highlight's; the surface argument says whether it lies over the selection fill.
        if (focused)
            ControlStates::paintFocusRing(*painter,
                                          highlight.adjusted(1, 1, -1, -1),
                                          highlightRadius - 1,
                                          option.palette,
                                          selected ? ControlStates::RingSurface::selection
                                                   : ControlStates::RingSurface::plain);
    }
};

// The sidebar list leaves a little room above its first and below its last entry.
class SidebarList : public QListWidget
{
public:
    SidebarList()
    {
        setViewportMargins(0, listVerticalInset, 0, listVerticalInset);
        setAutoFillBackground(true);
    }
};

// Wraps a widget in a holder with the given margins, so a row can be inset while its list item
// still spans the whole width.
QWidget *inset(QWidget *content, const QMargins &margins)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(content);
    return holder;
}

} // namespace

SidebarSplitView::SidebarSplitView(const QList<SidebarSection> &sections,
                                   const QString &selection,
                                   DetailBuilder detail,
                                   QWidget *parent)
    : QWidget(parent)
    , m_sections(sections)
    , m_selection(selection)
    , m_detailBuilder(std::move(detail))
    , m_splitter(new QSplitter(Qt::Horizontal, this))
    , m_sidebar(new SidebarList)
    , m_detailColumn(new QWidget)
{
    // The view will not shrink below the window's minimum metrics, 720 by 520.
    setMinimumSize(int(PaneLayout::minimumWindowWidth), int(PaneLayout::minimumWindowHeight));
    m_splitter->setObjectName(QStringLiteral("settingsSplitter"));
    m_sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    m_detailColumn->setObjectName(QStringLiteral("settingsDetail"));

    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    // Parented to the list, so the delegate is deleted along with it.
    m_sidebar->setItemDelegate(new SidebarDelegate(m_sidebar));
    m_sidebar->setMinimumWidth(int(PaneLayout::sidebarMinimumWidth));
    m_sidebar->setMaximumWidth(int(PaneLayout::sidebarMaximumWidth));
    // darker(104) divides the colour's brightness by 1.04, so the sidebar reads a shade darker
    // than the detail column's background.
    PaletteFollower::derive(m_sidebar, [](QPalette &palette) {
        const QColor sidebarBackground = Palette::windowBackgroundColor(palette).darker(104);
        palette.setColor(QPalette::Base, sidebarBackground);
        palette.setColor(QPalette::Window, sidebarBackground);
    });
    PaletteFollower::derive(m_detailColumn, [](QPalette &palette) {
        palette.setColor(QPalette::Window, Palette::windowBackgroundColor(palette));
    });
    m_detailColumn->setAutoFillBackground(true);
    auto *detailLayout = new QVBoxLayout(m_detailColumn);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);

    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detailColumn);
    // Neither column can be dragged to nothing; the sidebar is further held to 220 to 380 by its
    // own minimum and maximum width.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    // Resizing the window gives and takes room from the pane, not the sidebar.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // The list is filled and its first selection shown before the signal is connected, so building
    // it never reaches sidebarSelectionChanged.
    buildSidebar();
    connect(m_sidebar,
            &QListWidget::itemSelectionChanged,
            this,
            &SidebarSplitView::sidebarSelectionChanged);
    // The first pane is built for the initial selection without emitting selectionChanged.
    rebuildDetail();
}

void SidebarSplitView::setSelection(const QString &selection)
{
    // An unchanged id does nothing and emits nothing, even when it matches no entry.
    if (selection == m_selection)
        return;
    m_selection = selection;
    // The list is updated first, then the pane, then the signal, so a listener already finds the
    // new pane in the column.
    showSelection();
    rebuildDetail();
    Q_EMIT selectionChanged(m_selection);
}

SidebarRow *SidebarSplitView::sidebarRow(const QString &id) const
{
    QListWidgetItem *item = itemFor(id);
    if (!item)
        return nullptr;
    QWidget *holder = m_sidebar->itemWidget(item);
    // The row is found among the inset holder's children; a header never matches, because itemFor
    // only returns selectable items.
    return holder ? holder->findChild<SidebarRow *>() : nullptr;
}

int SidebarSplitView::sidebarWidth() const
{
    return m_splitter->sizes().value(0);
}

void SidebarSplitView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The sidebar opens at its minimum, not its ideal width; once only, so a width the user
    // dragged to survives later showings and selection changes.
    if (m_hasSetInitialWidth)
        return;
    m_hasSetInitialWidth = true;
    const int sidebar = int(PaneLayout::sidebarMinimumWidth);
    // The handle's width is left out: an 820-wide splitter with a 4-pixel handle gets sizes 220
    // and 596, and the detail size is clamped at 0 when the splitter is narrower.
    const int total = m_splitter->width() - m_splitter->handleWidth();
    m_splitter->setSizes({sidebar, std::max(0, total - sidebar)});
    // Fit the entries to the new width now rather than on a later turn, so the first frame
    // already shows them cut to the column.
    m_sidebar->doItemsLayout();
}

void SidebarSplitView::buildSidebar()
{
    // Rows are inset 16 on each side and 2 above and below; headers reuse the side insets, so
    // their text lines up with the row texts.
    const QMargins rowMargins(listHorizontalInset + rowHorizontalInset,
                              rowVerticalInset,
                              listHorizontalInset + rowHorizontalInset,
                              rowVerticalInset);
    for (const SidebarSection &section : std::as_const(m_sections)) {
        if (section.title) {
            auto *text = new TextBlock(*section.title,
                                       KitStyle::systemFont(11, QFont::DemiBold),
                                       TextBlock::Tone::secondary);
            text->setObjectName(QStringLiteral("settingsSidebarHeader"));
            text->setMaximumLineCount(1);
            QWidget *holder = inset(text,
                                    QMargins(rowMargins.left(),
                                             headerTopInset,
                                             rowMargins.right(),
                                             headerBottomInset));
            // Headers are neither selectable nor reachable with the arrow keys.
            auto *item = new QListWidgetItem(m_sidebar);
            // Without flags the item is also disabled, and itemFor, which checks ItemIsSelectable,
            // never returns it.
            item->setFlags(Qt::NoItemFlags);
            // Height comes from the holder's hint at build time; the zero width leaves the width
            // to the list.
            item->setSizeHint(QSize(0, holder->sizeHint().height()));
            m_sidebar->setItemWidget(item, holder);
        }
        for (const SidebarItem &entry : section.items) {
            auto *row = new SidebarRow(entry);
            QWidget *holder = inset(row, rowMargins);
            auto *item = new QListWidgetItem(m_sidebar);
            item->setData(itemIdRole, entry.id);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setSizeHint(QSize(0, holder->sizeHint().height()));
            m_sidebar->setItemWidget(item, holder);
        }
    }
    // The new rows start unselected; this marks the one whose id is m_selection.
    showSelection();
}

void SidebarSplitView::showSelection()
{
    // Makes sidebarSelectionChanged ignore the selection changes made here, which are not the
    // user's.
    m_updatingSidebar = true;
    QListWidgetItem *selected = itemFor(m_selection);
    if (selected) {
        m_sidebar->setCurrentItem(selected);
        selected->setSelected(true);
    } else {
        // An id with no entry leaves nothing selected in the list, while m_selection keeps that
        // id.
        m_sidebar->clearSelection();
    }
    // Every row is told its state, so the row selected before loses its highlighted text colours.
    for (int i = 0; i < m_sidebar->count(); ++i) {
        QListWidgetItem *item = m_sidebar->item(i);
        if (QWidget *holder = m_sidebar->itemWidget(item)) {
            if (auto *row = holder->findChild<SidebarRow *>())
                row->setSelected(item == selected);
        }
    }
    m_updatingSidebar = false;
}

void SidebarSplitView::rebuildDetail()
{
    if (m_detail) {
        // Deleted later: the change may have come from inside the pane being replaced.
        m_detail->hide();
        m_detail->deleteLater();
    }
    // With no builder, or a builder that returns nullptr, the detail column stays empty.
    m_detail = m_detailBuilder ? m_detailBuilder(m_selection) : nullptr;
    if (m_detail)
        m_detailColumn->layout()->addWidget(m_detail);
}

void SidebarSplitView::sidebarSelectionChanged()
{
    if (m_updatingSidebar)
        return;
    const QList<QListWidgetItem *> selected = m_sidebar->selectedItems();
    const QString chosen
            = selected.isEmpty() ? QString() : selected.first()->data(itemIdRole).toString();
    // With single selection there is at most one item, so the first is the user's choice.
    if (selected.isEmpty() || chosen == m_selection) {
        // The list asked to clear the selection (or re-chose the same entry): keep it as it is.
        showSelection();
        return;
    }
    setSelection(chosen);
}

QListWidgetItem *SidebarSplitView::itemFor(const QString &id) const
{
    for (int i = 0; i < m_sidebar->count(); ++i) {
        QListWidgetItem *item = m_sidebar->item(i);
        // Searches in list order, and the first selectable item with that id is the one returned.
        if ((item->flags() & Qt::ItemIsSelectable) && item->data(itemIdRole).toString() == id)
            return item;
    }
    return nullptr;
}
