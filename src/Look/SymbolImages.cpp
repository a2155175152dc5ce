#include "SymbolImages.h"

#include "Look/CommonSymbolShapes.h"
#include "Look/OnboardingSymbolShapes.h"
#include "Look/SimulatorSymbolShapes.h"
#include "Look/WindowSymbolShapes.h"

#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// Shapes are drawn in a 24 × 24 box, like the symbols they stand for at menu-bar size.
constexpr qreal box = 24.0;
// The strokes most shapes are drawn with, in the box's units, and the least width in device
// pixels a stroke is drawn with.
constexpr qreal thinnestStroke = 1.6;
constexpr qreal minimumStroke = 1.7;

using ShapeMaker = std::function<QPainterPath()>;

const QHash<QString, ShapeMaker> &shapes()
{
    static const QHash<QString, ShapeMaker> table = [] {
        QHash<QString, ShapeMaker> all = commonSymbolShapes();
        all.insert(windowSymbolShapes());
        all.insert(onboardingSymbolShapes());
        all.insert(simulatorSymbolShapes());
        return all;
    }();
    return table;
}

// A bundled shape as an icon of any size: black on transparent, half transparent when disabled.
class SymbolIconEngine final : public QIconEngine
{
public:
    explicit SymbolIconEngine(QPainterPath shape)
        : m_shape(std::move(shape))
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QColor ink(0, 0, 0, mode == QIcon::Disabled ? 110 : 255);
        const qreal scale = std::min(rect.width(), rect.height()) / box;
        // Drawn small, a stroke thinner than a pixel lands on no pixel whole, and the symbol
        // shows fainter than its colour: below its full size each stroke is widened until it
        // covers at least one pixel whole, as a font's small sizes are drawn heavier.
        const qreal pixels = scale
                * std::hypot(painter->deviceTransform().m11(), painter->deviceTransform().m12());
        const qreal widening
                = pixels > 0 ? std::clamp(minimumStroke / pixels - thinnestStroke, 0.0, 2.0) : 0.0;
        if (widening > 0)
            painter->setPen(QPen(ink, widening, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        else
            painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        painter->translate(rect.x() + (rect.width() - box * scale) / 2,
                           rect.y() + (rect.height() - box * scale) / 2);
        painter->scale(scale, scale);
        painter->drawPath(m_shape);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }

    QIconEngine *clone() const override { return new SymbolIconEngine(m_shape); }
    QString key() const override { return QStringLiteral("QuillstemSymbol"); }

private:
    QPainterPath m_shape;
};

// Any icon drawn as a template: its alpha filled with one colour.
class TintedIconEngine final : public QIconEngine
{
public:
    TintedIconEngine(QIcon source, QColor color)
        : m_source(std::move(source))
        , m_color(color)
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, ratio));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size,
                         QIcon::Mode mode,
                         QIcon::State state,
                         qreal scale) override
    {
        QImage mask = m_source.pixmap(size, scale, QIcon::Normal, state)
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (mask.isNull())
            return {};
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * disabledOpacity);
        QPainter tint(&mask);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mask.rect(), color);
        tint.end();
        return QPixmap::fromImage(std::move(mask));
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_source.actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_source.availableSizes(mode, state);
    }

    QIconEngine *clone() const override { return new TintedIconEngine(m_source, m_color); }
    QString key() const override { return QStringLiteral("QuillstemTintedSymbol"); }

private:
    static constexpr float disabledOpacity = 110.0f / 255.0f;

    QIcon m_source;
    QColor m_color;
};

const QHash<QString, QStringList> &themeNames()
{
    static const QHash<QString, QStringList> table{
            {QStringLiteral("play.fill"), {QStringLiteral("media-playback-start")}},
            {QStringLiteral("stop.fill"), {QStringLiteral("media-playback-stop")}},
            {QStringLiteral("exclamationmark.triangle.fill"), {QStringLiteral("dialog-warning")}},
            {QStringLiteral("exclamationmark.triangle"),
             {QStringLiteral("dialog-warning-symbolic"), QStringLiteral("dialog-warning")}},
            {QStringLiteral("iphone"), {QStringLiteral("phone")}},
            {QStringLiteral("ipad"), {QStringLiteral("tablet"), QStringLiteral("computer-tablet")}},
            {QStringLiteral("ipod"), {QStringLiteral("multimedia-player")}},
            {QStringLiteral("laptopcomputer"),
             {QStringLiteral("computer-laptop"), QStringLiteral("computer")}},
            {QStringLiteral("desktopcomputer"), {QStringLiteral("computer")}},
            {QStringLiteral("applewatch"), {QStringLiteral("smartwatch")}},
            {QStringLiteral("appletv"), {QStringLiteral("video-display")}},
            {QStringLiteral("gearshape.fill"), {QStringLiteral("preferences-system")}},
    };
    return table;
}

} // namespace

QIcon SymbolImages::icon(const QString &symbolName)
{
    static QHash<QString, QIcon> cache;
    if (symbolName.isEmpty())
        return {};
    const auto cached = cache.constFind(symbolName);
    if (cached != cache.constEnd())
        return *cached;
    QIcon found;
    for (const QString &name : themeIconNames(symbolName)) {
        if (QIcon::hasThemeIcon(name)) {
            found = QIcon::fromTheme(name);
            break;
        }
    }
    if (found.isNull())
        found = bundledIcon(symbolName);
    cache.insert(symbolName, found);
    return found;
}

void SymbolImages::paint(QPainter &painter,
                         const QRectF &rect,
                         const QString &symbolName,
                         const QColor &color)
{
    paintTemplate(painter, rect, icon(symbolName), color);
}

QIcon SymbolImages::bundledIcon(const QString &symbolName)
{
    const auto shape = shapes().constFind(symbolName);
    if (shape == shapes().constEnd())
        return {};
    QIcon icon(new SymbolIconEngine((*shape)()));
    icon.setIsMask(true);
    return icon;
}

QIcon SymbolImages::tinted(const QIcon &symbol, const QColor &color)
{
    if (symbol.isNull())
        return {};
    return QIcon(new TintedIconEngine(symbol, color));
}

QStringList SymbolImages::themeIconNames(const QString &symbolName)
{
    return themeNames().value(symbolName);
}

QStringList SymbolImages::bundledSymbolNames()
{
    QStringList names = shapes().keys();
    names.sort();
    return names;
}

void SymbolImages::paintTemplate(QPainter &painter,
                                 const QRectF &rect,
                                 const QIcon &symbol,
                                 const QColor &color)
{
    if (symbol.isNull() || rect.isEmpty())
        return;
    // As many pixels as the symbol covers where it lands: a drawing into a picture at twice the
    // size (a gallery, a screenshot) scales through the painter's transform, not the device.
    const QTransform toDevice = painter.deviceTransform();
    const qreal ratio = std::max(painter.device() ? painter.device()->devicePixelRatioF() : 1.0,
                                 std::hypot(toDevice.m11(), toDevice.m12()));
    // Whole device pixels, drawn one to one: a picture scaled by a fraction of a pixel is
    // smoothed all over, and its strokes show fainter than their colour.
    const int side = std::max(1, int(std::floor(std::min(rect.width(), rect.height()) * ratio)));
    QImage mask = symbol.pixmap(QSize(side, side))
                          .toImage()
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return;
    // Template rendering: keep the alpha, replace every colour with the tint.
    {
        QPainter tint(&mask);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mask.rect(), color);
    }
    QSizeF drawn = QSizeF(mask.size()) / ratio;
    if (drawn.width() > rect.width() || drawn.height() > rect.height())
        drawn.scale(rect.size(), Qt::KeepAspectRatio);
    QRectF target(rect.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
    // On whole device pixels: drawn between two, every pixel of the symbol would be smoothed
    // into its neighbours, and its strokes show fainter than their colour.
    if (toDevice.type() <= QTransform::TxScale) {
        const QPointF corner = toDevice.map(target.topLeft());
        target.moveTopLeft(
                toDevice.inverted().map(QPointF(std::round(corner.x()), std::round(corner.y()))));
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, mask);
    painter.restore();
}
