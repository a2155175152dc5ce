/*
 * Shows one tinted symbol centred in a fixed square and leaves the drawing to
 * SettingsSymbolResolver. The setters repaint only when a value really changes.
 */
#include "SettingsSymbolImage.h"

#include "SettingsSymbolResolver.h"

#include <QPainter>

#include <cmath>

SettingsSymbolImage::SettingsSymbolImage(const QString &symbol,
                                         const QColor &color,
                                         qreal side,
                                         QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_color(color)
    , m_side(side)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Fixed at the side rounded up: a side of 13.5 gives a 14×14 widget.
    setFixedSize(sizeHint());
}

void SettingsSymbolImage::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SettingsSymbolImage::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize SettingsSymbolImage::sizeHint() const
{
    const int side = int(std::ceil(m_side));
    return {side, side};
}

void SettingsSymbolImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Centres the possibly fractional square: a side of 13.5 in a 14×14 widget starts 0.25 in on
    // each axis.
    const QRectF square((width() - m_side) / 2, (height() - m_side) / 2, m_side, m_side);
    SettingsSymbolResolver::paint(painter, square, m_symbol, m_color);
}
