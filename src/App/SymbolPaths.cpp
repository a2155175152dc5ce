/*
 * Builds the painter paths the bundled symbols are drawn with: rounded rectangles, discs,
 * segments, and a stroker that turns a line into a fillable shape.
 */
#include "SymbolPaths.h"

#include <QPainterPathStroker>

namespace SymbolPaths {

QPainterPath stroked(const QPainterPath &outline, qreal width, const QList<qreal> &dashes)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    if (!dashes.isEmpty())
        stroker.setDashPattern(dashes);
    // simplified merges the stroke's overlapping pieces, such as crossing dashes or joins, into
    // one outline.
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

} // namespace SymbolPaths
