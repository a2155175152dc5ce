#include "SymbolImageView.h"

#include "SymbolResolver.h"

#include <QPainter>

#include <cmath>

SymbolImageView::SymbolImageView(const QString &symbol,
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
    setFixedSize(sizeHint());
}

void SymbolImageView::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolImageView::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize SymbolImageView::sizeHint() const
{
    const int side = int(std::ceil(m_side));
    return {side, side};
}

void SymbolImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF square((width() - m_side) / 2, (height() - m_side) / 2, m_side, m_side);
    SymbolResolver::paint(painter, square, m_symbol, m_color);
}
