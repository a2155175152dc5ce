/*
 * Paints a rounded, shadowed panel behind a vertical stack of rows and keeps a separate border
 * widget stacked above them. setContent swaps the rows in the layout and deletes the ones dropped.
 * resizeEvent stretches the border over the whole card and lifts it above the rows again.
 */
#include "Card.h"

#include "ContinuousShape.h"
#include "KitStyle.h"
#include "Look/Palette.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr qreal borderOpacity = 0.07;
constexpr qreal borderWidth = 1;
constexpr qreal shadowOpacity = 0.06;
constexpr qreal shadowRadius = 4;
constexpr QPointF shadowOffset(0, 2);

// The hairline lies over the rows, as the card's frame, so it is its own transparent layer.
class CardBorder : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Palette::withOpacity(Palette::primaryColor(palette()), borderOpacity),
                 borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(
                ContinuousShape::insideStrokePath(rect(), Card::cornerRadius, borderWidth));
    }
};

} // namespace

Card::Card(const QList<QWidget *> &content, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_border(new CardBorder(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The border covers the rows, so it lets mouse events through to the rows beneath it.
    m_border->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_border->setObjectName(QStringLiteral("settingsCardBorder"));
    KitStyle::setShadow(
            this, Palette::withOpacity(Qt::black, shadowOpacity), shadowRadius, shadowOffset);
    setContent(content);
}

void Card::setContent(const QList<QWidget *> &content)
{
    // A row that is also in the new list is kept; for example, [a, b] replaced by [b, c] deletes
    // only a.
    for (QWidget *old : std::as_const(m_content)) {
        if (!content.contains(old))
            delete old;
    }
    // Deleting a layout item does not delete its widget; this only empties the layout so the rows
    // can be re-added in the new order.
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
    m_content = content;
    for (QWidget *widget : content)
        m_layout->addWidget(widget);
    // Adding rows reparents them and places them on top of the sibling stack, which would hide the
    // border unless it is raised again.
    m_border->raise();
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousShape::continuousRoundedRect(rect(), cornerRadius),
                     Palette::controlBackgroundColor(palette()));
}

void Card::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The border's geometry is not managed by the layout, so it is resized here to cover the whole
    // card.
    m_border->setGeometry(rect());
    m_border->raise();
}
