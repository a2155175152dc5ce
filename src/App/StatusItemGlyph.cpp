/*
 * Wraps a symbol in an icon engine that draws it, at whatever size is asked, as a filled shape
 * ringed by an outline of the opposite colour. The engine uses the symbol's alpha as a mask,
 * paints it sixteen times around a circle in the outline colour, then once in the centre in the
 * fill colour. Only the symbol and style are kept, so each size is rendered on request.
 */
#include "StatusItemGlyph.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

using Scheme = DesktopColorScheme::Scheme;

// The outline's width in pixels at a size, at least one: a 22-pixel symbol has 1.5.
qreal outlineWidth(int side)
{
    return std::max(1.0, side / 15.0);
}

class GlyphEngine final : public QIconEngine
{
public:
    GlyphEngine(QIcon symbol, Scheme style)
        : m_symbol(std::move(symbol))
        , m_style(style)
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // On a high-density device a 22 × 22 rect at ratio 2 renders 44 × 44 pixels, tagged with
        // the ratio so that it is drawn back into 22 logical pixels.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const int side = std::min(size.width(), size.height());
        QImage glyph(size, QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
        if (side <= 0)
            return QPixmap::fromImage(glyph);
        // The outline needs room inside the square: the shape shrinks by its width.
        const qreal margin = std::ceil(outlineWidth(side));
        // For 22 × 22 the width is 22/15 ≈ 1.47, the margin rounds up to 2, and the shape is 18 ×
        // 18 at (2, 2). A 32 × 22 request keeps the 18 × 18 shape, centred at (7, 2).
        const QSize inner(int(side - 2 * margin), int(side - 2 * margin));
        const QImage mask = shape(inner, mode, state);
        const QPointF origin((size.width() - inner.width()) / 2.0,
                             (size.height() - inner.height()) / 2.0);
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage ring = tinted(mask, StatusItemGlyph::outline(m_style));
        const qreal width = outlineWidth(side);
        // Sixteen copies, one every 22.5 degrees at the outline width from the shape, build the
        // ring; the fill drawn last covers their middle.
        for (int step = 0; step < 16; ++step) {
            const qreal angle = step * M_PI / 8;
            painter.drawImage(origin + QPointF(width * std::cos(angle), width * std::sin(angle)),
                              ring);
        }
        painter.drawImage(origin, tinted(mask, StatusItemGlyph::fill(m_style)));
        painter.end();
        return QPixmap::fromImage(std::move(glyph));
    }

    QIconEngine *clone() const override { return new GlyphEngine(m_symbol, m_style); }
    QString key() const override { return QStringLiteral("QuillstemStatusItemGlyph"); }

private:
    QImage shape(const QSize &size, QIcon::Mode mode, QIcon::State state) const
    {
        // Any mode but Disabled is asked for as Normal.
        return m_symbol
                .pixmap(size, mode == QIcon::Disabled ? QIcon::Disabled : QIcon::Normal, state)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    static QImage tinted(QImage mask, const QColor &color)
    {
        QPainter painter(&mask);
        // SourceIn keeps the mask's alpha and takes the new colour, so the edges keep their
        // antialiasing; the mask is a copy, so the caller's image is untouched.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(mask.rect(), color);
        return mask;
    }

    QIcon m_symbol;
    Scheme m_style;
};

} // namespace

namespace StatusItemGlyph {

QColor fill(Scheme style)
{
    return style == Scheme::dark ? QColor(246, 246, 246) : QColor(28, 28, 30);
}

QColor outline(Scheme style)
{
    return style == Scheme::dark ? QColor(28, 28, 30) : QColor(246, 246, 246);
}

QIcon icon(const QIcon &symbol, Scheme style)
{
    if (symbol.isNull())
        return {};
    QIcon glyph(new GlyphEngine(symbol, style));
    return glyph;
}

} // namespace StatusItemGlyph
