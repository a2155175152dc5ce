#include "ConfigurationIconTile.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "WidgetKit/ContinuousShape.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

ConfigurationIconTile::ConfigurationIconTile(const QString &symbolName,
                                             qreal size,
                                             bool isAccented,
                                             QWidget *parent)
    : QWidget(parent)
    , m_symbolName(symbolName)
    , m_size(size)
    , m_isAccented(isAccented)
{
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
}

void ConfigurationIconTile::setSymbolName(const QString &symbolName)
{
    if (symbolName == m_symbolName)
        return;
    m_symbolName = symbolName;
    update();
}

QSize ConfigurationIconTile::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void ConfigurationIconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, m_size, m_size);
    const QPainterPath shape = ContinuousShape::continuousRoundedRect(tile, cornerRadius(m_size));
    QColor symbolColor;
    if (m_isAccented) {
        // Both ends of the gradient deep enough for the white symbol's thin strokes to read, as
        // text would, whatever accent the desktop gives.
        const QColor accent = Palette::accentColor(palette());
        const QColor white(Qt::white);
        QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
        gradient.setColorAt(0, Palette::legible(accent.lighter(118), white));
        gradient.setColorAt(1, Palette::legible(accent.darker(112), white));
        painter.fillPath(shape, gradient);
        symbolColor = white;
    } else {
        // The primary colour: the secondary one leaves a small symbol's thin strokes too faint
        // on the tile's own grey.
        painter.fillPath(shape, Palette::quaternaryColor(palette()));
        symbolColor = Palette::primaryColor(palette());
    }
    const qreal symbol = symbolSize(m_size);
    const QRectF symbolRect(tile.center() - QPointF(symbol / 2, symbol / 2),
                            QSizeF(symbol, symbol));
    SymbolImages::paint(painter, symbolRect, m_symbolName, symbolColor);
}
