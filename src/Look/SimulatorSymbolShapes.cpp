/*
 * Builds the simulator manager's symbols as filled QPainterPaths in a 24 × 24 box, each from one
 * function that strokes lines, rounded rectangles and arcs, unites the pieces and simplifies them.
 * simulatorSymbolShapes() maps symbol names to those functions. SymbolImages inserts this map
 * after its other tables, so a name here replaces the same name from them, and it calls a function
 * only when it builds a bundled icon.
 */
#include "SimulatorSymbolShapes.h"

#include "Look/SymbolPaths.h"

#include <QtMath>

namespace {

using namespace SymbolPaths;

QPainterPath phoneOutline()
{
    // The 11 × 20 body spans x 6.5 to 17.5, centred on 12; the small pill near the top is added as
    // its own subpath rather than united.
    QPainterPath path = stroked(roundedRect(QRectF(6.5, 2, 11, 20), 2.5), 1.6);
    path.addRoundedRect(QRectF(10, 3.6, 4, 1.2), 0.6, 0.6);
    return path;
}

QPainterPath phoneSlash()
{
    // Cut out at 4.2 units wide and drawn back at 1.7, the slash leaves about 1.25 units clear on
    // each side.
    const QPainterPath slash = segment(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
    // A gap on both sides of the stroke keeps it readable over the outline.
    return phoneOutline().subtracted(stroked(slash, 4.2)).united(stroked(slash, 1.7)).simplified();
}

QPainterPath rectangleStack()
{
    // Three levels narrowing upwards, the card 18 wide and the bars 13 and then 8, all centred on
    // x 12.
    QPainterPath path = stroked(roundedRect(QRectF(3, 9, 18, 12), 2.5), 1.6);
    path = path.united(stroked(segment(QPointF(5.5, 6), QPointF(18.5, 6)), 1.6));
    return path.united(stroked(segment(QPointF(8, 3), QPointF(16, 3)), 1.6)).simplified();
}

QPainterPath plusSquareOnSquare()
{
    // Only the back square's left and top edges are traced, starting and stopping where the front
    // square (7 to 21.5) covers the rest; the negative sweeps turn each corner clockwise.
    QPainterPath back(QPointF(6, 17.5));
    back.lineTo(4.5, 17.5);
    back.arcTo(QRectF(2.5, 15.5, 4, 4), 270, -90);
    back.lineTo(2.5, 4.5);
    back.arcTo(QRectF(2.5, 2.5, 4, 4), 180, -90);
    back.lineTo(15.5, 2.5);
    back.arcTo(QRectF(13.5, 2.5, 4, 4), 90, -90);
    back.lineTo(17.5, 6);
    QPainterPath path = stroked(back, 1.6);
    path = path.united(stroked(roundedRect(QRectF(7, 7, 14.5, 14.5), 2.5), 1.6));
    path = path.united(stroked(segment(QPointF(14.25, 10.5), QPointF(14.25, 18)), 1.6));
    return path.united(stroked(segment(QPointF(10.5, 14.25), QPointF(18, 14.25)), 1.6))
            .simplified();
}

QPainterPath trash()
{
    QPainterPath can(QPointF(5.5, 7));
    can.lineTo(6.8, 19.5);
    can.quadTo(7, 21, 8.5, 21);
    can.lineTo(15.5, 21);
    can.quadTo(17, 21, 17.2, 19.5);
    can.lineTo(18.5, 7);
    QPainterPath path = stroked(can, 1.6);
    path = path.united(stroked(segment(QPointF(3.5, 6.5), QPointF(20.5, 6.5)), 1.6));
    QPainterPath handle(QPointF(9, 6.5));
    handle.lineTo(9, 4);
    handle.quadTo(9, 3, 10, 3);
    handle.lineTo(14, 3);
    handle.quadTo(15, 3, 15, 4);
    handle.lineTo(15, 6.5);
    path = path.united(stroked(handle, 1.5));
    for (const qreal x : {10.0, 14.0})
        path = path.united(stroked(segment(QPointF(x, 10), QPointF(x, 17.5)), 1.4));
    return path.simplified();
}

QPainterPath arrowClockwise()
{
    const QPointF center(12, 12.5);
    const qreal radius = 8;
    const QRectF bounds(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(bounds, 60);
    // A 300° clockwise sweep starting at 60° leaves the gap at the top, between 60° and 120°.
    arc.arcTo(bounds, 60, -300);
    QPainterPath path = stroked(arc, 1.9);
    // The head at the arc's open end, pointing on along the circle (clockwise).
    const qreal end = qDegreesToRadians(60.0);
    // Sine is subtracted because y grows downwards; the tip lands near (17.2, 5.4).
    const QPointF tip(center.x() + radius * std::cos(end) + 1.2,
                      center.y() - radius * std::sin(end) - 0.2);
    QPainterPath head(tip);
    head.lineTo(tip + QPointF(-4.6, -3.4));
    head.lineTo(tip + QPointF(-3.4, 2.4));
    head.closeSubpath();
    return path.united(head).simplified();
}

QPainterPath stopCircleFill()
{
    return disc(QPointF(12, 12), 10).subtracted(roundedRect(QRectF(8, 8, 8, 8), 1.5));
}

QPainterPath linkCircleFill()
{
    QPainterPath chain = stroked(roundedRect(QRectF(5.5, 9.5, 8, 5), 2.5), 1.7);
    chain = chain.united(stroked(roundedRect(QRectF(10.5, 9.5, 8, 5), 2.5), 1.7));
    // The links are cut out of the disc, so they show as holes through to whatever lies behind the
    // symbol.
    return disc(QPointF(12, 12), 10).subtracted(chain);
}

QPainterPath internalDriveOutline()
{
    QPainterPath path = stroked(roundedRect(QRectF(2.5, 7, 19, 10), 2.5), 1.6);
    path.addEllipse(QPointF(17.5, 12), 1.2, 1.2);
    return path.united(stroked(segment(QPointF(6, 12), QPointF(11, 12)), 1.4)).simplified();
}

} // namespace

QHash<QString, std::function<QPainterPath()>> simulatorSymbolShapes()
{
    return {
            {QStringLiteral("iphone.slash"), phoneSlash},
            {QStringLiteral("rectangle.stack"), rectangleStack},
            {QStringLiteral("plus.square.on.square"), plusSquareOnSquare},
            {QStringLiteral("trash"), trash},
            {QStringLiteral("arrow.clockwise"), arrowClockwise},
            {QStringLiteral("stop.circle.fill"), stopCircleFill},
            {QStringLiteral("link.circle.fill"), linkCircleFill},
            {QStringLiteral("internaldrive"), internalDriveOutline},
    };
}
