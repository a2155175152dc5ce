#include "ContrastAudit.h"

#include "Look/Palette.h"
#include "support/DarkPalette.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using QuillstemTest::ContrastAudit;
using QuillstemTest::ContrastReport;
using QuillstemTest::ContrastShortfall;

QString widgetPath(const QWidget *widget, const QWidget *window)
{
    if (!widget)
        return QStringLiteral("(unknown)");
    QStringList names;
    for (const QWidget *step = widget; step; step = step->parentWidget()) {
        if (!step->objectName().isEmpty() && !step->objectName().startsWith(QLatin1String("qt_")))
            names.prepend(step->objectName());
        if (step == window)
            break;
    }
    return names.join(QStringLiteral(" › ")) + QStringLiteral(" (")
            + QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(')');
}

// Where a glyph has its shape: drawn in one colour (or, where `severalColours`, a gradient of
// ours), with transparent pixels around it. Nothing for anything else (a photo, an application
// icon, a solid panel).
std::optional<QRect> templateShape(const QImage &source, bool severalColours)
{
    // Symbols are drawn in square boxes; a frame or a plate behind something is drawn to its
    // own shape.
    if (std::abs(source.width() - source.height()) > 2)
        return std::nullopt;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.width() * image.height() == 0)
        return std::nullopt;
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, qAlpha(line[x]));
    }
    if (strongest < 64)
        return std::nullopt;
    int clear = 0;
    int solid = 0;
    QRgb colour = 0;
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) < 16) {
                ++clear;
                continue;
            }
            bounds |= QRect(x, y, 1, 1);
            if (qAlpha(pixel) * 2 < strongest)
                continue;
            if (solid++ == 0) {
                colour = pixel;
            } else if (!severalColours
                       && (std::abs(qRed(pixel) - qRed(colour)) > 12
                           || std::abs(qGreen(pixel) - qGreen(colour)) > 12
                           || std::abs(qBlue(pixel) - qBlue(colour)) > 12)) {
                return std::nullopt;
            }
        }
    }
    const int all = image.width() * image.height();
    if (clear * 8 < all || solid * 30 < all)
        return std::nullopt;
    return bounds;
}

// A class of ours, rather than one of Qt's that the widget style draws: its shapes are symbols
// and marks we chose.
bool isOurs(const QWidget *widget)
{
    if (!widget)
        return false;
    const char *name = widget->metaObject()->className();
    return !(name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z');
}

class AuditDevice;

// Forwards every drawing to a raster painter on an image and, before a text or a symbol lands,
// draws it alone on a second image to learn which pixels it covers, and measures it there.
class AuditEngine final : public QPaintEngine
{
public:
    AuditEngine(QImage *picture, QImage *ink)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_picture(picture)
        , m_ink(ink)
    {
        m_painter.begin(m_picture);
        m_inkPainter.begin(m_ink);
    }

    ~AuditEngine() override
    {
        m_painter.end();
        m_inkPainter.end();
    }

    QWidget *window = nullptr;
    QString appearance;
    // The opacity of the fading effects switched off for the drawing, by widget.
    QHash<const QWidget *, qreal> fades;
    QPointer<QWidget> drawing;
    ContrastReport report;

    bool begin(QPaintDevice *) override
    {
        // A new painter starts unclipped: no clip of the widget drawn before may come back.
        for (QPainter *painter : {&m_painter, &m_inkPainter}) {
            painter->resetTransform();
            painter->setClipRect(QRect(), Qt::NoClip);
        }
        return true;
    }

    bool end() override { return true; }

    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &changed) override
    {
        const QPaintEngine::DirtyFlags flags = changed.state();
        for (QPainter *painter : {&m_painter, &m_inkPainter}) {
            if (flags & (DirtyTransform | DirtyClipPath | DirtyClipRegion))
                painter->setTransform(changed.transform());
            if (flags & DirtyClipRegion)
                clip(painter, changed.clipOperation(), [&](Qt::ClipOperation operation) {
                    painter->setClipRegion(changed.clipRegion(), operation);
                });
            if (flags & DirtyClipPath)
                clip(painter, changed.clipOperation(), [&](Qt::ClipOperation operation) {
                    painter->setClipPath(changed.clipPath(), operation);
                });
            if (flags & DirtyClipEnabled)
                painter->setClipping(changed.isClipEnabled());
        }
    }

    void drawRects(const QRect *rects, int count) override
    {
        const auto draw = [&](QPainter &p) {
            p.drawRects(rects, count);
        };
        landed(QRectF(rects[0]));
        forward(draw);
    }
    void drawRects(const QRectF *rects, int count) override
    {
        const auto draw = [&](QPainter &p) {
            p.drawRects(rects, count);
        };
        landed(rects[0]);
        forward(draw);
    }
    void drawLines(const QLine *lines, int count) override
    {
        forward([&](QPainter &p) { p.drawLines(lines, count); });
    }
    void drawLines(const QLineF *lines, int count) override
    {
        forward([&](QPainter &p) { p.drawLines(lines, count); });
    }
    void drawEllipse(const QRectF &rect) override
    {
        const auto draw = [&](QPainter &p) {
            p.drawEllipse(rect);
        };
        shape(rect, draw);
        forward(draw);
    }
    void drawEllipse(const QRect &rect) override { drawEllipse(QRectF(rect)); }
    void drawPath(const QPainterPath &path) override
    {
        const auto draw = [&](QPainter &p) {
            p.drawPath(path);
        };
        shape(path.boundingRect(), draw);
        forward(draw);
    }
    void drawPoints(const QPointF *points, int count) override
    {
        forward([&](QPainter &p) { p.drawPoints(points, count); });
    }
    void drawPoints(const QPoint *points, int count) override
    {
        forward([&](QPainter &p) { p.drawPoints(points, count); });
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        const auto draw = [&](QPainter &p) {
            polygon(p, points, count, mode);
        };
        shape(QPolygonF(QList<QPointF>(points, points + count)).boundingRect(), draw);
        forward(draw);
    }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        const auto draw = [&](QPainter &p) {
            polygon(p, points, count, mode);
        };
        shape(QPolygonF(QPolygon(QList<QPoint>(points, points + count))).boundingRect(), draw);
        forward(draw);
    }
    void drawTiledPixmap(const QRectF &rect, const QPixmap &pixmap, const QPointF &offset) override
    {
        forward([&](QPainter &p) { p.drawTiledPixmap(rect, pixmap, offset); });
    }

    void drawPixmap(const QRectF &rect, const QPixmap &pixmap, const QRectF &source) override
    {
        const auto draw = [&](QPainter &p) {
            p.drawPixmap(rect, pixmap, source);
        };
        landed(rect);
        if (isSymbolSized(rect))
            symbol(rect, pixmap.toImage().copy(source.toAlignedRect()), draw);
        forward(draw);
    }

    void drawImage(const QRectF &rect,
                   const QImage &image,
                   const QRectF &source,
                   Qt::ImageConversionFlags flags) override
    {
        const auto draw = [&](QPainter &p) {
            p.drawImage(rect, image, source, flags);
        };
        landed(rect);
        if (isSymbolSized(rect))
            symbol(rect, image.copy(source.toAlignedRect()), draw);
        forward(draw);
    }

    void drawTextItem(const QPointF &point, const QTextItem &item) override
    {
        const auto draw = [&](QPainter &p) {
            p.drawTextItem(point, item);
        };
        if (!item.text().trimmed().isEmpty()) {
            const qreal overhang = item.ascent() * 0.4 + 2;
            const QRectF box(point.x() - overhang,
                             point.y() - item.ascent() - 2,
                             item.width() + 2 * overhang,
                             item.ascent() + item.descent() + 4);
            // The pen's own colour, rather than the edges of glyphs smoothed into the
            // background.
            const QPen pen = state->pen();
            std::optional<QColor> ink;
            if (pen.brush().style() == Qt::SolidPattern)
                ink = Palette::withOpacity(pen.color(), state->opacity());
            landed(box);
            commit(measure(box,
                           ContrastAudit::textMinimum,
                           QStringLiteral("text \"%1\"").arg(item.text()),
                           draw,
                           ink));
        }
        forward(draw);
    }

private:
    template<typename Set>
    static void clip(QPainter *painter, Qt::ClipOperation operation, Set set)
    {
        if (operation == Qt::NoClip)
            painter->setClipRect(QRect(), Qt::NoClip);
        else
            set(operation);
    }

    template<typename Point>
    static void polygon(QPainter &p, const Point *points, int count, PolygonDrawMode mode)
    {
        switch (mode) {
        case PolylineMode:
            p.drawPolyline(points, count);
            break;
        case ConvexMode:
            p.drawConvexPolygon(points, count);
            break;
        case OddEvenMode:
            p.drawPolygon(points, count, Qt::OddEvenFill);
            break;
        case WindingMode:
            p.drawPolygon(points, count, Qt::WindingFill);
            break;
        }
    }

    // The painter state of the drawing at hand, clipped to the widget's own area.
    void prepare(QPainter &p) const
    {
        p.save();
        const QRegion system = systemClip();
        if (!system.isEmpty()) {
            p.resetTransform();
            p.setClipRegion(system, Qt::IntersectClip);
        }
        p.setTransform(state->transform());
        p.setPen(state->pen());
        p.setBrush(state->brush());
        p.setBrushOrigin(state->brushOrigin());
        p.setBackground(state->backgroundBrush());
        p.setBackgroundMode(state->backgroundMode());
        p.setFont(state->font());
        p.setOpacity(state->opacity());
        p.setCompositionMode(state->compositionMode());
        p.setRenderHints(QPainter::RenderHints(0xff), false);
        p.setRenderHints(state->renderHints(), true);
    }

    template<typename Draw>
    void forward(Draw draw)
    {
        prepare(m_painter);
        draw(m_painter);
        m_painter.restore();
    }

    // Images up to a large tile, down to the smallest symbol, are looked into for a symbol.
    bool isSymbolSized(const QRectF &rect) const
    {
        const QRectF drawn = state->transform().mapRect(rect);
        return drawn.width() <= 200 && drawn.height() <= 200 && drawn.width() >= 6
                && drawn.height() >= 6;
    }

    // A glyph, from a chevron to a large badge's, is a symbol; a larger one is a plate or a
    // panel behind other things.
    template<typename Draw>
    void symbol(const QRectF &rect, const QImage &image, Draw draw)
    {
        const std::optional<QRect> shape = templateShape(image, isOurs(drawing));
        if (!shape)
            return;
        const qreal horizontal = rect.width() / image.width();
        const qreal vertical = rect.height() / image.height();
        const QRectF ink(rect.x() + shape->x() * horizontal,
                         rect.y() + shape->y() * vertical,
                         shape->width() * horizontal,
                         shape->height() * vertical);
        const QRectF drawn = state->transform().mapRect(ink);
        if (drawn.width() > 48 || drawn.height() > 48
            || std::max(drawn.width(), drawn.height()) < 4)
            return;
        commit(measure(ink.adjusted(-1.5, -1.5, 1.5, 1.5),
                       ContrastAudit::symbolMinimum,
                       QStringLiteral("symbol"),
                       draw,
                       {},
                       true));
    }

    // A small shape other than a rectangle (a backdrop, a selection) that one of our widgets
    // fills or strokes (a dot, a chevron, a switch's knob) is a symbol, measured against what lies
    // around it, unless something is drawn onto it afterwards (a tile's plate under its glyph):
    // then it is a surface, and what lands on it is measured against it. Faint washes are
    // decoration and need not stand out.
    template<typename Draw>
    void shape(const QRectF &bounds, Draw draw)
    {
        landed(bounds);
        if (!isOurs(drawing))
            return;
        const QRectF drawn = state->transform().mapRect(bounds);
        if (std::max(drawn.width(), drawn.height()) > 48
            || std::max(drawn.width(), drawn.height()) < 6
            || std::min(drawn.width(), drawn.height()) < 3)
            return;
        const QPen pen = state->pen();
        const QBrush brush = state->brush();
        const bool fills = brush.style() != Qt::NoBrush;
        const bool strokes = pen.style() != Qt::NoPen && pen.widthF() > 0;
        if (!fills && !strokes)
            return;
        std::optional<QColor> ink;
        const QBrush &paint = fills ? brush : pen.brush();
        if (paint.style() == Qt::SolidPattern) {
            ink = Palette::withOpacity(paint.color(), state->opacity());
            if (ink->alphaF() < 0.5)
                return;
        }
        std::optional<Outcome> outcome = measure(bounds.adjusted(-1.5, -1.5, 1.5, 1.5),
                                                 ContrastAudit::symbolMinimum,
                                                 QStringLiteral("symbol"),
                                                 draw,
                                                 ink,
                                                 true);
        if (outcome)
            m_pending.push_back({drawn, drawing, *outcome});
    }

public:
    // What the shapes still waiting for a drawing onto them come to: symbols.
    void settleShapes()
    {
        for (const Pending &pending : std::as_const(m_pending))
            commit(pending.outcome);
        m_pending.clear();
    }

private:
    struct Outcome
    {
        bool symbol = false;
        std::optional<ContrastShortfall> shortfall;
    };

    struct Pending
    {
        QRectF area;
        QPointer<QWidget> widget;
        Outcome outcome;
    };

    void commit(const std::optional<Outcome> &outcome)
    {
        if (!outcome)
            return;
        ++(outcome->symbol ? report.symbols : report.texts);
        if (outcome->shortfall)
            report.shortfalls.append(*outcome->shortfall);
    }

    // A drawing lands at `bounds`: a shape of the same widget it lands on is a surface.
    void landed(const QRectF &bounds)
    {
        if (m_pending.empty())
            return;
        const QRectF drawn = state->transform().mapRect(bounds);
        const QPointF centre = drawn.center();
        const qreal size = drawn.width() * drawn.height();
        std::erase_if(m_pending, [&](const Pending &pending) {
            return pending.widget == drawing && pending.area.contains(centre)
                    && size <= 2 * pending.area.width() * pending.area.height();
        });
    }

    // Draws the item alone on the ink image and compares each pixel it covers with the picture's
    // pixel there, which holds everything drawn before it.
    template<typename Draw>
    std::optional<Outcome> measure(const QRectF &logical,
                                   qreal minimum,
                                   const QString &what,
                                   Draw draw,
                                   std::optional<QColor> knownInk = std::nullopt,
                                   bool isSymbol = false)
    {
        const QRect area
                = state->transform().mapRect(logical).toAlignedRect().intersected(m_ink->rect());
        if (area.isEmpty())
            return std::nullopt;
        m_inkPainter.save();
        m_inkPainter.resetTransform();
        m_inkPainter.setClipping(false);
        m_inkPainter.setCompositionMode(QPainter::CompositionMode_Source);
        m_inkPainter.fillRect(area, Qt::transparent);
        m_inkPainter.restore();
        prepare(m_inkPainter);
        // What the drawing's clip lets through is marked first, faintly: surroundings cut off
        // by a scrolling view's edge are not what the item is seen against.
        m_inkPainter.save();
        m_inkPainter.resetTransform();
        m_inkPainter.setOpacity(1);
        m_inkPainter.setCompositionMode(QPainter::CompositionMode_Source);
        m_inkPainter.fillRect(area, QColor(0, 0, 0, visibleMark));
        m_inkPainter.restore();
        draw(m_inkPainter);
        m_inkPainter.restore();
        if (drawing && !drawing->isEnabled())
            return std::nullopt;

        int strongest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(m_ink->constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x)
                strongest = std::max(strongest, qAlpha(line[x]));
        }
        if (strongest < 24)
            return std::nullopt;
        qreal fade = 1;
        for (const QWidget *step = drawing; step; step = step->parentWidget())
            fade *= fades.value(step, 1.0);
        // Text is measured against what lies under its glyphs. A symbol is a shape: against
        // what lies around it and shows through it, in its square, as a layered symbol covers
        // whatever it was drawn over; a shape that fills its square is measured as text is.
        // A symbol drawn in a gradient is as legible as its faintest end: its lightest and its
        // darkest colour are both measured.
        QColor lightest;
        QColor darkest;
        std::vector<QPoint> under;
        std::vector<QPoint> around;
        const QColor black(Qt::black);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto *inkLine = reinterpret_cast<const QRgb *>(m_ink->constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                const int alpha = qAlpha(inkLine[x]);
                if (alpha == visibleMark) {
                    around.emplace_back(x, y);
                } else if (alpha > visibleMark && alpha * 2 >= strongest) {
                    under.emplace_back(x, y);
                    // The colour where the ink is whole, not smoothed into its edge.
                    if (alpha != strongest)
                        continue;
                    const QRgb pixel = qUnpremultiply(inkLine[x]);
                    const QColor colour(qRed(pixel), qGreen(pixel), qBlue(pixel), alpha);
                    if (!lightest.isValid()
                        || Palette::contrastRatio(colour, black)
                                > Palette::contrastRatio(lightest, black))
                        lightest = colour;
                    if (!darkest.isValid()
                        || Palette::contrastRatio(colour, black)
                                < Palette::contrastRatio(darkest, black))
                        darkest = colour;
                }
            }
        }
        // What surrounds a symbol is what touches its edge, not the far corners of its square.
        if (isSymbol) {
            const auto inked = [&](int x, int y) {
                return area.contains(x, y)
                        && qAlpha(reinterpret_cast<const QRgb *>(m_ink->constScanLine(y))[x])
                        > visibleMark;
            };
            std::erase_if(around, [&](const QPoint &point) {
                for (int dy = -edgeReach; dy <= edgeReach; ++dy) {
                    for (int dx = -edgeReach; dx <= edgeReach; ++dx) {
                        if (inked(point.x() + dx, point.y() + dy))
                            return false;
                    }
                }
                return true;
            });
        }
        const std::vector<QPoint> &backgroundPixels
                = isSymbol && around.size() * 20 >= under.size() ? around : under;
        if (backgroundPixels.empty())
            return std::nullopt;
        QList<QColor> inks;
        if (knownInk)
            inks = {*knownInk};
        else
            inks = {lightest, darkest};
        Outcome outcome;
        outcome.symbol = isSymbol;
        for (QColor ink : std::as_const(inks)) {
            if (!ink.isValid())
                continue;
            ink = Palette::withOpacity(ink, fade);
            // A drawing has few distinct colours behind any one item: each is measured once.
            QHash<QRgb, qreal> ratios;
            std::vector<std::pair<qreal, QRgb>> samples;
            samples.reserve(backgroundPixels.size());
            for (const QPoint &point : backgroundPixels) {
                const QRgb background = m_picture->pixel(point);
                auto ratio = ratios.constFind(background);
                if (ratio == ratios.constEnd())
                    ratio = ratios.insert(background,
                                          Palette::contrastRatio(ink, QColor::fromRgb(background)));
                samples.emplace_back(*ratio, background);
            }
            // The weakest tenth decides: a stray pixel over a divider does not, a third of a
            // word over a pale patch does.
            const auto weak = samples.begin() + qsizetype(samples.size() / 10);
            std::nth_element(samples.begin(), weak, samples.end());
            if (weak->first + 0.005 >= minimum)
                continue;
            if (!outcome.shortfall || weak->first < outcome.shortfall->ratio)
                outcome.shortfall = ContrastShortfall{appearance,
                                                      widgetPath(drawing, window),
                                                      what,
                                                      ink,
                                                      QColor::fromRgb(weak->second),
                                                      weak->first,
                                                      minimum};
        }
        return outcome;
    }

    // The alpha that marks a visible pixel the item leaves uncovered.
    static constexpr int visibleMark = 1;
    // How far from a symbol's ink, in pixels, what surrounds it is taken.
    static constexpr int edgeReach = 1;

    QImage *m_picture;
    QImage *m_ink;
    QPainter m_painter;
    QPainter m_inkPainter;
    std::vector<Pending> m_pending;
};

// The pictures an audit draws into, kept from one audit to the next: fresh memory for each
// would cost more than the drawing.
QImage &keptImage(int which, QSize size)
{
    static QImage images[2];
    QImage &image = images[which];
    if (image.width() < size.width() || image.height() < size.height())
        image = QImage(size.expandedTo(image.size()), QImage::Format_ARGB32_Premultiplied);
    return image;
}

class AuditDevice final : public QPaintDevice
{
public:
    // Drawn at the size the screen shows, one device pixel to a pixel: a symbol's thin strokes
    // are measured as faint as a user sees them, not at the full colour a larger picture gives.
    static constexpr qreal ratio = 1;

    // The images are in device pixels: the painters forwarded to take the scale from the
    // drawing's own transform. The ink image is cleared where each item is drawn, and read
    // nowhere else.
    explicit AuditDevice(QSize size)
        : m_size(size)
        , m_picture(keptImage(0, size * ratio))
        , m_ink(keptImage(1, size * ratio))
    { }

    void fill(const QColor &colour)
    {
        {
            QPainter painter(&m_picture);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(QRect(QPoint(0, 0), m_size * ratio), colour);
        }
        m_engine = std::make_unique<AuditEngine>(&m_picture, &m_ink);
    }

    AuditEngine *engine() const { return m_engine.get(); }

    QPaintEngine *paintEngine() const override { return m_engine.get(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return qRound(m_size.width() * 25.4 / m_picture.logicalDpiX());
        case PdmHeightMM:
            return qRound(m_size.height() * 25.4 / m_picture.logicalDpiY());
        case PdmNumColors:
            return m_picture.colorCount();
        case PdmDepth:
            return m_picture.depth();
        case PdmDpiX:
            return m_picture.logicalDpiX();
        case PdmDpiY:
            return m_picture.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_picture.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_picture.physicalDpiY();
        case PdmDevicePixelRatio:
            return int(ratio);
        case PdmDevicePixelRatioScaled:
            return int(ratio * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    QImage &m_picture;
    QImage &m_ink;
    std::unique_ptr<AuditEngine> m_engine;
};

// Tells the engine which widget is drawing: each one draws in its own paint event.
class PaintWatcher final : public QObject
{
public:
    explicit PaintWatcher(AuditEngine *engine)
        : m_engine(engine)
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_engine->settleShapes();
            m_engine->drawing = static_cast<QWidget *>(watched);
        }
        return false;
    }

private:
    AuditEngine *m_engine;
};

// A palette reaches widgets in steps: colours worked out from it are set once the change has
// reached them, and reach their own children after that.
void settle()
{
    for (int step = 0; step < 4; ++step)
        QApplication::processEvents();
}

// The style's own palette with the selection made readable, as the application makes it.
QPalette lightPalette()
{
    return Palette::readable(QApplication::style()->standardPalette());
}

} // namespace

namespace QuillstemTest {

QString ContrastShortfall::description() const
{
    return QStringLiteral("%1: %2: %3 %4 on %5: %6:1 (needs %7)")
            .arg(appearance,
                 where,
                 what,
                 ink.name(QColor::HexArgb),
                 background.name(QColor::HexRgb))
            .arg(ratio, 0, 'f', 2)
            .arg(minimum, 0, 'f', 1);
}

QString ContrastReport::description() const
{
    QStringList lines;
    for (const ContrastShortfall &shortfall : shortfalls)
        lines.append(shortfall.description());
    lines.removeDuplicates();
    return lines.join(QLatin1Char('\n'));
}

ContrastReport ContrastAudit::measure(QWidget *window, const QString &appearance)
{
    AuditDevice device(window->size());
    device.fill(window->palette().color(QPalette::Window));
    AuditEngine *engine = device.engine();
    QList<QPointer<QGraphicsEffect>> effects;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (QGraphicsEffect *effect = widget->graphicsEffect(); effect && effect->isEnabled()) {
            if (const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(effect))
                engine->fades.insert(widget, fade->opacity());
            effect->setEnabled(false);
            effects.append(effect);
        }
    }
    engine->window = window;
    engine->appearance = appearance;
    {
        PaintWatcher watcher(engine);
        window->render(&device);
        engine->settleShapes();
    }
    for (const QPointer<QGraphicsEffect> &effect : std::as_const(effects)) {
        if (effect)
            effect->setEnabled(true);
    }
    return engine->report;
}

ContrastReport ContrastAudit::measureInBothAppearances(
        QWidget *window, const std::function<void(const QString &appearance)> &meanwhile)
{
    // First the window as it was opened, in the light palette a desktop starts with: nothing
    // changes before it is measured, so a colour that only a change of palette would put right
    // is seen as the user sees it. Then the desktop switches to dark with the window open, as a
    // user switching appearance does: the application's palette changes and reaches the window
    // through its widgets. A window with a palette of its own is given the dark one itself.
    const QPalette light = lightPalette();
    const QPalette dark = Palette::readable(darkPalette(QApplication::style()->standardPalette()));
    const bool ownPalette = window->testAttribute(Qt::WA_SetPalette);
    const QPalette own = window->palette();
    const QPalette application = QApplication::palette();
    const auto switchTo = [&](const QPalette &palette) {
        // The window is drawn here on demand: the screen's own repaints after each change of
        // palette would only cost time. (Drawing on demand needs updates on.)
        const bool updates = window->updatesEnabled();
        window->setUpdatesEnabled(false);
        if (ownPalette)
            window->setPalette(palette);
        else
            QApplication::setPalette(palette);
        settle();
        window->setUpdatesEnabled(updates);
    };
    if (ownPalette ? own != light : application != light)
        switchTo(light);
    ContrastReport all;
    const auto measureAs = [&](const QString &appearance) {
        const ContrastReport report = measure(window, appearance);
        all.shortfalls.append(report.shortfalls);
        all.texts += report.texts;
        all.symbols += report.symbols;
        if (meanwhile)
            meanwhile(appearance);
    };
    measureAs(QStringLiteral("light"));
    switchTo(dark);
    measureAs(QStringLiteral("dark"));
    if (ownPalette) {
        switchTo(own);
    } else {
        switchTo(application);
    }
    return all;
}

} // namespace QuillstemTest
