/*
 * Turns symbol names into icons and paints them as one-colour templates. A resolver passed to
 * setResolver answers every lookup until reset() clears it; without one, names go to the icon
 * theme.
 */
#include "SettingsSymbolResolver.h"

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <cmath>

namespace {

SettingsSymbolResolver::Resolver &currentResolver()
{
    // A function-local static is built on first use, so setResolver may be called before any
    // lookup.
    static SettingsSymbolResolver::Resolver resolver;
    return resolver;
}

} // namespace

void SettingsSymbolResolver::setResolver(Resolver resolver)
{
    currentResolver() = std::move(resolver);
}

void SettingsSymbolResolver::reset()
{
    currentResolver() = nullptr;
}

QIcon SettingsSymbolResolver::icon(const QString &symbolName)
{
    // An empty name reaches neither the resolver nor the theme; the null icon makes paintTemplate
    // draw nothing.
    if (symbolName.isEmpty())
        return {};
    if (const Resolver &resolver = currentResolver())
        return resolver(symbolName);
    return QIcon::fromTheme(symbolName);
}

void SettingsSymbolResolver::paint(QPainter &painter,
                                   const QRectF &rect,
                                   const QString &symbolName,
                                   const QColor &color)
{
    paintTemplate(painter, rect, icon(symbolName), color);
}

void SettingsSymbolResolver::paintTemplate(QPainter &painter,
                                           const QRectF &rect,
                                           const QIcon &symbol,
                                           const QColor &color)
{
    if (symbol.isNull() || rect.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Asks for device pixels of the rect's smaller side: a 20×16 rect at ratio 2 asks for a 32×32
    // pixmap.
    const int side = int(std::ceil(std::min(rect.width(), rect.height()) * ratio));
    QImage mask = symbol.pixmap(QSize(side, side))
                          .toImage()
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return;
    // Template rendering: keep the alpha, replace every colour with the tint.
    {
        // The tint painter lives in its own scope so that it has finished with the mask before the
        // mask is drawn.
        QPainter tint(&mask);
        // SourceIn keeps each pixel's alpha and replaces its colour with the tint.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mask.rect(), color);
    }
    // The icon may give back a smaller pixmap than was asked for, so its logical size is scaled to
    // fit the rect and then centred in it.
    QSizeF drawn = QSizeF(mask.size()) / ratio;
    drawn.scale(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
    // save and restore keep the smoothing hint from leaking into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, mask);
    painter.restore();
}
