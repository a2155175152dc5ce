/*
 * Lays out a symbol and a text side by side. sizeHint() sums the symbol size, the gap and the
 * measured text. paintEvent() draws the symbol centred vertically at the left and the text after
 * it, both in color(). set() and setTint() store their values and repaint, but only set() asks for
 * a new layout, because a tint does not change the size.
 */
#include "SymbolLabel.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "WidgetKit/KitStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

SymbolLabel::SymbolLabel(const QString &symbolName,
                         qreal symbolSize,
                         const QString &text,
                         const QFont &font,
                         QWidget *parent)
    : QWidget(parent)
    , m_symbolName(symbolName)
    , m_symbolSize(symbolSize)
    , m_text(text)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void SymbolLabel::set(const QString &symbolName, const QString &text)
{
    m_symbolName = symbolName;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void SymbolLabel::setTint(std::optional<QColor> tint)
{
    m_tint = tint;
    update();
}

QColor SymbolLabel::color() const
{
    // The tint is checked against the surface on every call, so each paint uses the surface as it
    // is at that moment.
    return m_tint ? Palette::legible(*m_tint, KitStyle::surface(this))
                  : Palette::secondaryColor(palette());
}

QSize SymbolLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal width = m_symbolSize + spacing + metrics.horizontalAdvance(m_text);
    return {int(std::ceil(width)), int(std::ceil(std::max(metrics.height(), m_symbolSize)))};
}

void SymbolLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF symbol(0, (height() - m_symbolSize) / 2, m_symbolSize, m_symbolSize);
    SymbolImages::paint(painter, symbol, m_symbolName, color());
    painter.setPen(color());
    const QRectF text(m_symbolSize + spacing, 0, width() - m_symbolSize - spacing, height());
    painter.drawText(text, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}
