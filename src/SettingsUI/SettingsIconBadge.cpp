/*
 * Paints a square badge: a vertical gradient tile with rounded corners and a white symbol centred
 * on it, with a drop shadow tinted by the gradient. The widget has a fixed size taken from the
 * badge size rounded up. Changing colors also recolors the shadow; changing the symbol only
 * repaints.
 */
#include "SettingsIconBadge.h"

#include "SettingsShape.h"
#include "SettingsStyle.h"
#include "SettingsSymbolResolver.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal symbolScale = 0.52;
constexpr qreal shadowOpacity = 0.25;
constexpr qreal shadowRadius = 1.5;
constexpr QPointF shadowOffset(0, 1);

} // namespace

SettingsIconBadge::SettingsIconBadge(const QString &symbol,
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
    setFixedSize(sizeHint());
    updateShadow();
}

void SettingsIconBadge::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SettingsIconBadge::setColors(const QList<QColor> &colors)
{
    if (colors == m_colors)
        return;
    m_colors = colors;
    // The shadow color comes from the colors, so it must be refreshed before repainting.
    updateShadow();
    update();
}

QList<QColor> SettingsIconBadge::gradientColors(const QList<QColor> &colors)
{
    // An empty list falls back to one system gray, so painting and the shadow always have at least
    // one color.
    return colors.isEmpty() ? QList<QColor>{SettingsStyle::systemGray()} : colors;
}

QColor SettingsIconBadge::shadowColor(const QList<QColor> &colors)
{
    // The shadow takes the last color, which is the gradient's bottom color.
    return SettingsStyle::withOpacity(gradientColors(colors).last(), shadowOpacity);
}

qreal SettingsIconBadge::symbolSize(qreal badgeSize)
{
    return badgeSize * symbolScale;
}

QSize SettingsIconBadge::sizeHint() const
{
    // Example: a size of 28.5 gives a 29×29 widget.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void SettingsIconBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tile is centred, so any rounding or larger geometry leaves an even margin; 29 wide with
    // size 28.5 puts the tile at 0.25.
    const QRectF tile((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    const QList<QColor> colors = gradientColors(m_colors);
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    // A single color needs both end stops to fill evenly. Otherwise stops are spread evenly: three
    // colors land at 0, 0.5 and 1.
    if (colors.size() == 1) {
        gradient.setColorAt(0, colors.first());
        gradient.setColorAt(1, colors.first());
    } else {
        for (qsizetype i = 0; i < colors.size(); ++i)
            gradient.setColorAt(qreal(i) / qreal(colors.size() - 1), colors.at(i));
    }
    painter.fillPath(SettingsShape::continuousRoundedRect(tile, m_cornerRadius), gradient);

    // Example: a 28-point badge gets a 14.56-point symbol square.
    const qreal side = symbolSize(m_size);
    const QRectF symbolRect(tile.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    SettingsSymbolResolver::paint(painter, symbolRect, m_symbol, Qt::white);
}

void SettingsIconBadge::updateShadow()
{
    SettingsStyle::setShadow(this, shadowColor(m_colors), shadowRadius, shadowOffset);
}
