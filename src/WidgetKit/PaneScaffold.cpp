/*
 * Assembles a settings pane. The optional header and the caller's sections are stacked 14 apart in
 * a column widget. A PaneColumnLayout places that column in a document widget, padding it and
 * capping its width. The document fills a scroll area that scrolls only vertically, and the
 * optional footer is laid out beneath that area. Adding the sections and the header to the stack
 * reparents them to the column, and the header exists only when showsHeader is true.
 */
#include "PaneScaffold.h"

#include "Look/Palette.h"
#include "PaletteFollower.h"
#include "PaneColumnLayout.h"
#include "PaneHeader.h"
#include "PaneLayout.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

PaneScaffold::PaneScaffold(const QString &title,
                           const QString &subtitle,
                           bool showsHeader,
                           qreal maximumContentWidth,
                           const QList<QWidget *> &content,
                           QWidget *footer,
                           QWidget *parent)
    : QWidget(parent)
    , m_scrollArea(new QScrollArea(this))
    , m_column(new QWidget)
    , m_footer(footer)
    , m_content(content)
{
    m_scrollArea->setObjectName(QStringLiteral("settingsPaneScroll"));
    m_column->setObjectName(QStringLiteral("settingsPaneColumn"));

    auto *stack = new QVBoxLayout(m_column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(int(PaneLayout::sectionSpacing));
    if (showsHeader) {
        m_header = new PaneHeader(title, subtitle);
        m_header->setObjectName(QStringLiteral("settingsPaneHeader"));
        stack->addWidget(m_header);
    }
    for (QWidget *section : content)
        stack->addWidget(section);

    auto *document = new QWidget;
    document->setObjectName(QStringLiteral("settingsPaneDocument"));
    const QMargins padding(int(PaneLayout::paneHorizontalPadding),
                           int(PaneLayout::paneTopPadding),
                           int(PaneLayout::paneHorizontalPadding),
                           int(PaneLayout::paneBottomPadding));
    // The maximum width is rounded down to whole pixels, so 540.9 gives a 540-wide column at most.
    auto *columnLayout
            = new PaneColumnLayout(int(std::floor(maximumContentWidth)), padding, document);
    columnLayout->addWidget(m_column);

    m_scrollArea->setWidget(document);
    // With widgetResizable on, the document follows the viewport's size, so the column layout
    // recentres the column as the pane widens; with the horizontal bar off, nothing scrolls
    // sideways.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // Tab goes to the pane's controls, which the area scrolls into view; the area itself is no
    // stop of its own, where the focus would be invisible.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Only the viewport paints the window background derived from the palette; the document is
    // left unfilled, so one surface gives the pane its colour.
    PaletteFollower::derive(m_scrollArea->viewport(), [](QPalette &palette) {
        palette.setColor(QPalette::Window, Palette::windowBackgroundColor(palette));
    });
    m_scrollArea->viewport()->setAutoFillBackground(true);
    document->setAutoFillBackground(false);

    // The footer sits under the scrolling area rather than over it, so the last section always
    // scrolls fully into view above it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 gives all spare height to the scroll area, while the footer keeps its own height.
    layout->addWidget(m_scrollArea, 1);
    if (m_footer)
        layout->addWidget(m_footer);
}
