/*
 * Draws one named symbol centred in a fixed square, in a colour worked out afresh at each paint
 * from the palette, the optional tint, the tone and the fade. The setters store a value and
 * schedule a repaint, and paintEvent asks color() for the colour and hands the square to
 * SymbolResolver::paint.
 */
#include "SymbolImageView.h"

#include "KitStyle.h"
#include "Look/Palette.h"
#include "SymbolResolver.h"

#include <QPainter>

#include <cmath>

SymbolImageView::SymbolImageView(const QString &symbol,
                                 const QColor &tint,
                                 qreal side,
                                 QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_tint(tint)
    , m_side(side)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Fixed at the side rounded up, so a side of 16.5 gives a 17 by 17 widget, while the symbol is
    // still drawn 16.5 wide, starting 0.25 in from each edge.
    setFixedSize(sizeHint());
}

SymbolImageView::SymbolImageView(const QString &symbol, Tone tone, qreal side, QWidget *parent)
    : SymbolImageView(symbol, QColor(), side, parent)
{
    // The delegated constructor stored an invalid QColor as a tint; clearing it lets the tone
    // decide the colour.
    m_tint.reset();
    m_tone = tone;
}

void SymbolImageView::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

QColor SymbolImageView::color() const
{
    const QColor surface = KitStyle::surface(this);
    // A tint, when set, replaces the tone's colour. The fade is applied after either, and
    // legible() keeps the faded result standing out from the surface.
    QColor color = m_tone == Tone::primary ? Palette::primaryColor(palette())
                                           : Palette::secondaryColor(palette());
    if (m_tint)
        color = Palette::legible(*m_tint, surface, Palette::symbolContrast);
    if (m_fade < 1)
        color = Palette::legible(
                Palette::withOpacity(color, m_fade), surface, Palette::symbolContrast);
    return color;
}

void SymbolImageView::setFade(qreal opacity)
{
    if (qFuzzyCompare(opacity, m_fade))
        return;
    m_fade = opacity;
    update();
}

void SymbolImageView::setTint(const QColor &tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

void SymbolImageView::setTone(Tone tone)
{
    // Returns early only when nothing would change. While a tint is set, a call with the same tone
    // still clears the tint.
    if (!m_tint && tone == m_tone)
        return;
    m_tint.reset();
    m_tone = tone;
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
    SymbolResolver::paint(painter, square, m_symbol, color());
}
