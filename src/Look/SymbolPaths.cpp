/*
 * Small path builders that all the bundled symbols share, in the 24 × 24 box. stroked turns a
 * centre line into a filled outline, and the others give shapes to stroke, fill or combine.
 */
#include "SymbolPaths.h"

#include <QPainterPathStroker>

namespace SymbolPaths {

// Returns the area that a pen of this width covers, as a fillable path, so callers can unite or
// subtract strokes as solids. simplified() merges the overlapping pieces that a stroke produces.
// Dash lengths follow QPainterPathStroker and are counted in multiples of the width.
QPainterPath stroked(const QPainterPath &outline, qreal width, const QList<qreal> &dashes)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    if (!dashes.isEmpty())
        stroker.setDashPattern(dashes);
    return stroker.createStroke(outline).simplified();
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath disc(QPointF center, qreal radius)
{
    QPainterPath path;
    path.addEllipse(center, radius, radius);
    return path;
}

QPainterPath segment(QPointF from, QPointF to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

QPainterPath shield()
{
    QPainterPath path(QPointF(12, 1.8));
    path.cubicTo(14.8, 3.6, 17.4, 4.6, 20.2, 4.9);
    path.lineTo(20.2, 11);
    path.cubicTo(20.2, 16.2, 16.8, 19.8, 12, 22.2);
    path.cubicTo(7.2, 19.8, 3.8, 16.2, 3.8, 11);
    path.lineTo(3.8, 4.9);
    path.cubicTo(6.6, 4.6, 9.2, 3.6, 12, 1.8);
    path.closeSubpath();
    return path;
}

QPainterPath folder()
{
    QPainterPath path(QPointF(2.5, 6));
    path.lineTo(2.5, 18.5);
    path.lineTo(21.5, 18.5);
    path.lineTo(21.5, 8);
    path.lineTo(11.5, 8);
    path.lineTo(9.5, 5);
    path.lineTo(3.5, 5);
    path.closeSubpath();
    return path;
}

} // namespace SymbolPaths
