/*
 * Paints a fixed-size square badge: a rounded tile filled with a vertical gradient, a white symbol
 * centred on it, and a shadow set through the kit style. The widget's size comes from the badge
 * size once, in the constructor. The setters repaint only when the value really changes. The
 * shadow's colour derives from the last gradient colour, so it is recomputed with the colours but
 * not with the symbol. The static helpers let other code match what the badge draws.
 */
#include "IconBadge.h"

#include "ContinuousShape.h"
#include "KitStyle.h"
#include "Look/Palette.h"
#include "SymbolResolver.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

// The symbol's side as a share of the badge's: a 26 badge gets a 13.52 symbol.
constexpr qreal symbolScale = 0.52;
constexpr qreal badgeShadowOpacity = 0.25;
constexpr qreal badgeShadowRadius = 1.5;
constexpr QPointF badgeShadowOffset(0, 1);

} // namespace

IconBadge::IconBadge(const QString &symbol,
                     const QList<QColor> &colors,
                     qreal size,
                     qreal cornerRadius,
                     QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_colors(colors)
    , m_size(size)
    , m_cornerRadius(cornerRadius)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The fixed size is the badge size rounded up, so a 20.5 badge is 21 pixels square.
    setFixedSize(sizeHint());
    updateShadow();
}

void IconBadge::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void IconBadge::setColors(const QList<QColor> &colors)
{
    if (colors == m_colors)
        return;
    m_colors = colors;
    // The shadow takes the last gradient colour, so only a colour change needs it again.
    updateShadow();
    update();
}

QList<QColor> IconBadge::gradientColors(const QList<QColor> &colors)
{
    // An empty list becomes a single gray, so shadowColor's last() always has an element.
    return colors.isEmpty() ? QList<QColor>{Palette::systemGray()} : colors;
}

QColor IconBadge::shadowColor(const QList<QColor> &colors)
{
    return Palette::withOpacity(gradientColors(colors).last(), badgeShadowOpacity);
}

qreal IconBadge::symbolSize(qreal badgeSize)
{
    return badgeSize * symbolScale;
}

QSize IconBadge::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void IconBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The widget can be up to a pixel larger than the badge after rounding up, so the tile is
    // centred in it.
    const QRectF tile((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    // Every colour of the gradient deep enough for the white symbol to stand out from it.
    const QColor white(Qt::white);
    QList<QColor> colors = gradientColors(m_colors);
    for (QColor &color : colors)
        color = Palette::legible(color, white, Palette::symbolContrast);
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    // A single colour would make the stop spacing divide by zero, so it fills the whole tile.
    // Otherwise the stops are even: three colours land at 0, 0.5 and 1.
    if (colors.size() == 1) {
        gradient.setColorAt(0, colors.first());
        gradient.setColorAt(1, colors.first());
    } else {
        for (qsizetype i = 0; i < colors.size(); ++i)
            gradient.setColorAt(qreal(i) / qreal(colors.size() - 1), colors.at(i));
    }
    painter.fillPath(ContinuousShape::continuousRoundedRect(tile, m_cornerRadius), gradient);

    const qreal side = symbolSize(m_size);
    const QRectF symbolRect(tile.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    SymbolResolver::paint(painter, symbolRect, m_symbol, white);
}

void IconBadge::updateShadow()
{
    KitStyle::setShadow(this, shadowColor(m_colors), badgeShadowRadius, badgeShadowOffset);
}
