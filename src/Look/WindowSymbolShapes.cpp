/*
 * Draws the bundled window symbols as QPainterPaths in the 24 × 24 box, built from SymbolPaths
 * pieces joined with united, subtracted and intersected. The images count only alpha, so a filled
 * symbol shows its inner detail by subtracting it, which leaves holes, while an outline symbol
 * unites stroked lines. windowSymbolShapes maps each name to its drawing function. The angle
 * helpers all take degrees, but arc and onCircle count counter-clockwise on screen while arrowHead
 * counts clockwise (y down), so each arrow's angle is given in the latter sense.
 */
#include "WindowSymbolShapes.h"

#include "Look/SymbolPaths.h"

#include <QTransform>
#include <QtMath>

namespace {

using namespace SymbolPaths;

// An open arc of a circle, from one angle over a span (degrees, counter-clockwise from 3 o'clock).
QPainterPath arc(QPointF center, qreal radius, qreal startAngle, qreal span)
{
    // Qt defines an arc by the square around its circle. arcMoveTo starts a new subpath at the
    // start point, so no line is drawn from the origin. A negative span runs clockwise.
    const QRectF bounds(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    path.arcMoveTo(bounds, startAngle);
    path.arcTo(bounds, startAngle, span);
    return path;
}

// A filled arrow head with its tip at a point, pointing along an angle (degrees, y down).
QPainterPath arrowHead(QPointF tip, qreal angle, qreal length = 5.5, qreal halfWidth = 3.6)
{
    // along is the unit direction of travel and across is its perpendicular; the base lies length
    // back from the tip. For angle 0, tip (10, 10) and the default sizes, the two corners are
    // (4.5, 13.6) and (4.5, 6.4).
    const qreal radians = qDegreesToRadians(angle);
    const QPointF along(std::cos(radians), std::sin(radians));
    const QPointF across(-along.y(), along.x());
    const QPointF base = tip - along * length;
    QPainterPath head(tip);
    head.lineTo(base + across * halfWidth);
    head.lineTo(base - across * halfWidth);
    head.closeSubpath();
    return head;
}

// The point of a circle at an angle (degrees, counter-clockwise from 3 o'clock, y down).
QPointF onCircle(QPointF center, qreal radius, qreal angle)
{
    // y is subtracted so that angles grow counter-clockwise on screen, matching arc. For example,
    // onCircle((12, 12), 8, 90) is (12, 4), the top of the circle.
    const qreal radians = qDegreesToRadians(angle);
    return {center.x() + radius * std::cos(radians), center.y() - radius * std::sin(radians)};
}

QPainterPath macWindow()
{
    QPainterPath path = stroked(roundedRect(QRectF(2.5, 4, 19, 16), 2.5), 1.6);
    path = path.united(stroked(segment(QPointF(3, 8.5), QPointF(21, 8.5)), 1.4));
    for (const qreal x : {5.6, 8.2, 10.8})
        path.addEllipse(QPointF(x, 6.3), 0.9, 0.9);
    return path.simplified();
}

QPainterPath insetWithPerson()
{
    QPainterPath path = stroked(roundedRect(QRectF(2, 4, 20, 16), 2.5), 1.6);
    QPainterPath person = disc(QPointF(15.5, 10.2), 2.2);
    person.addRoundedRect(QRectF(11.8, 13.4, 7.4, 3.8), 1.9, 1.9);
    path.addRoundedRect(QRectF(5, 7, 5, 10), 1, 1);
    return path.united(person).simplified();
}

QPainterPath clockArrowCirclePath()
{
    const QPointF center(12.5, 12);
    // The circle runs clockwise for 290° from 200° (just below 9 o'clock) to 6 o'clock, leaving a
    // 70° gap. The head sits just below the arc's start and points almost straight down (95°, y
    // down). The hands go up from the centre and then out to (15.5, 14).
    QPainterPath path = stroked(arc(center, 8.5, 200, -290), 1.8);
    path = path.united(arrowHead(onCircle(center, 8.5, 200) + QPointF(0.4, 2.4), 95, 4.8, 3.2));
    QPainterPath hands(QPointF(12.5, 7.5));
    hands.lineTo(12.5, 12);
    hands.lineTo(15.5, 14);
    return path.united(stroked(hands, 1.7)).simplified();
}

QPainterPath internalDrive()
{
    QPainterPath path = roundedRect(QRectF(2, 7, 20, 10), 2.5);
    return path.subtracted(disc(QPointF(17.5, 12), 1.3))
            .subtracted(stroked(segment(QPointF(5.5, 12), QPointF(11, 12)), 1.4));
}

QPainterPath compass()
{
    // The diagonal needle is cut out of the disc. The small centre disc is united afterwards so
    // the pivot still shows inside the cut.
    QPainterPath needle(QPointF(16.5, 7.5));
    needle.lineTo(13.3, 13.3);
    needle.lineTo(7.5, 16.5);
    needle.lineTo(10.7, 10.7);
    needle.closeSubpath();
    return disc(QPointF(12, 12), 10).subtracted(needle).united(disc(QPointF(12, 12), 1.1));
}

QPainterPath envelopeFlap()
{
    // An open V from both upper corners to the middle. It is shared by the filled and the outline
    // envelope, so their flaps match.
    QPainterPath flap(QPointF(3.5, 6.5));
    flap.lineTo(12, 13);
    flap.lineTo(20.5, 6.5);
    return flap;
}

QPainterPath envelopeFill()
{
    return roundedRect(QRectF(2, 5, 20, 14), 2.5).subtracted(stroked(envelopeFlap(), 1.6));
}

QPainterPath envelopeOutline()
{
    return stroked(roundedRect(QRectF(2.5, 5, 19, 14), 2.5), 1.6)
            .united(stroked(envelopeFlap(), 1.6))
            .simplified();
}

QPainterPath arrowUpRightSquare()
{
    QPainterPath path = stroked(roundedRect(QRectF(3, 3, 18, 18), 3.5), 1.6);
    path = path.united(stroked(segment(QPointF(8.5, 15.5), QPointF(15, 9)), 1.8));
    QPainterPath corner(QPointF(10, 8.5));
    corner.lineTo(15.5, 8.5);
    corner.lineTo(15.5, 14);
    return path.united(stroked(corner, 1.8)).simplified();
}

QPainterPath arrowCounterclockwise()
{
    const QPointF center(12, 12.5);
    // The arc runs counter-clockwise for 270°, from 120° round to 30°. The head sits by the start
    // and points along 200° (y down): toward the leading side and slightly up.
    QPainterPath path = stroked(arc(center, 8, 120, 270), 1.9);
    return path.united(arrowHead(onCircle(center, 8, 120) + QPointF(-1.2, -0.2), 200, 5, 3.4))
            .simplified();
}

QPainterPath star(QPointF center, qreal radius)
{
    // A four-point star. Each quadTo runs from one tip to the next and is pulled toward the centre
    // by a control point that is waist away on both axes. For radius 7.5, waist is 2.1, so the
    // curve from the top tip to the right tip bends toward centre + (2.1, -2.1).
    const qreal waist = radius * 0.28;
    QPainterPath path(center + QPointF(0, -radius));
    path.quadTo(center + QPointF(waist, -waist), center + QPointF(radius, 0));
    path.quadTo(center + QPointF(waist, waist), center + QPointF(0, radius));
    path.quadTo(center + QPointF(-waist, waist), center + QPointF(-radius, 0));
    path.quadTo(center + QPointF(-waist, -waist), center + QPointF(0, -radius));
    path.closeSubpath();
    return path;
}

QPainterPath sparkles()
{
    QPainterPath path = star(QPointF(10, 13.5), 7.5);
    path.addPath(star(QPointF(18.5, 5.5), 3.6));
    path.addPath(star(QPointF(18.8, 18.5), 2.6));
    return path.simplified();
}

QPainterPath shippingBox()
{
    // The body and the trapezoid lid are united. Then a 1.2-wide band across y 7.6 (from 7.0 to
    // 8.2) is cut through both, so the lid and body read as separate pieces. A rounded slot is cut
    // last.
    QPainterPath box = roundedRect(QRectF(3, 8, 18, 13), 2);
    QPainterPath lid(QPointF(4.5, 7));
    lid.lineTo(7, 3);
    lid.lineTo(17, 3);
    lid.lineTo(19.5, 7);
    lid.closeSubpath();
    box = box.united(lid);
    box = box.subtracted(stroked(segment(QPointF(2, 7.6), QPointF(22, 7.6)), 1.2));
    return box.subtracted(roundedRect(QRectF(9.5, 10.5, 5, 2), 1));
}

QPainterPath twoCirclingArrows()
{
    const QPointF center(12, 12);
    // Two 130° arcs half a turn apart: one from 30° to 160°, the other from 210° to 340°. Each
    // head sits at the end of its arc. The heads' angles (100° and 280°) and their offsets are
    // also half a turn apart, so the drawing looks the same after a half turn.
    QPainterPath path = stroked(arc(center, 8, 30, 130), 1.9);
    path = path.united(stroked(arc(center, 8, 210, 130), 1.9));
    path = path.united(arrowHead(onCircle(center, 8, 160) + QPointF(0.2, 1.5), 100, 4.8, 3.3));
    path = path.united(arrowHead(onCircle(center, 8, 340) + QPointF(-0.2, -1.5), 280, 4.8, 3.3));
    return path.simplified();
}

QPainterPath arrowDownCircle()
{
    QPainterPath arrow = stroked(segment(QPointF(12, 6.5), QPointF(12, 15.5)), 2.2);
    QPainterPath head(QPointF(7.8, 12.2));
    head.lineTo(12, 16.5);
    head.lineTo(16.2, 12.2);
    arrow = arrow.united(stroked(head, 2.2));
    return disc(QPointF(12, 12), 10).subtracted(arrow);
}

// Scales a drawing about the centre of the box, to sit inside a disc or beside a badge.
QPainterPath scaledAbout(const QPainterPath &path, QPointF center, qreal factor)
{
    // QTransform applies the last call first, so a point p maps to center + factor × (p − (12,
    // 12)). With factor 0.62 about (12, 12), the point (20, 12) goes to (16.96, 12).
    QTransform transform;
    transform.translate(center.x(), center.y());
    transform.scale(factor, factor);
    transform.translate(-12, -12);
    return transform.map(path);
}

QPainterPath arrowsInDisc()
{
    return disc(QPointF(12, 12), 10)
            .subtracted(scaledAbout(twoCirclingArrows(), QPointF(12, 12), 0.62));
}

QPainterPath exclamationShield()
{
    QPainterPath mark;
    mark.addRoundedRect(QRectF(10.8, 6.5, 2.4, 8), 1.2, 1.2);
    mark.addEllipse(QPointF(12, 17.6), 1.4, 1.4);
    return shield().subtracted(mark);
}

// A globe with a small shield over its lower trailing side, the shield's leading half filled.
QPainterPath globeWithShield()
{
    const QPointF center(10, 10);
    QPainterPath globe = stroked(disc(center, 7.8), 1.5);
    QPainterPath meridian;
    meridian.addEllipse(center, 3.4, 7.8);
    globe = globe.united(stroked(meridian, 1.3));
    globe = globe.united(stroked(segment(QPointF(2.4, 10), QPointF(17.6, 10)), 1.3));
    // Scaled by 0.48 about (17.5, 17), the shield spans about x 13.6 to 21.4 and y 12.1 to 21.9.
    // The clearance is the badge widened by 1.6 on each side; it is cut from the globe lines so
    // they stop short of the badge.
    const QPainterPath badge = scaledAbout(shield(), QPointF(17.5, 17), 0.48);
    QPainterPath clearance = stroked(badge, 3.2).united(badge);
    QPainterPath path = globe.subtracted(clearance);
    QPainterPath leadingHalf;
    // The badge's leading half runs from x 10 to its centre at 17.5. Intersecting with it fills
    // only that part, while the stroked badge outlines the whole shield.
    leadingHalf.addRect(QRectF(10, 10, 7.5, 14));
    path = path.united(stroked(badge, 1.3)).united(badge.intersected(leadingHalf));
    return path.simplified();
}

QPainterPath codeBrackets()
{
    QPainterPath left(QPointF(8, 6.5));
    left.lineTo(2.5, 12);
    left.lineTo(8, 17.5);
    QPainterPath right(QPointF(16, 6.5));
    right.lineTo(21.5, 12);
    right.lineTo(16, 17.5);
    return stroked(left, 2)
            .united(stroked(right, 2))
            .united(stroked(segment(QPointF(14, 4.5), QPointF(10, 19.5)), 2))
            .simplified();
}

// Two sheets, the front one over the lower leading corner of the back one.
QPainterPath documentsOnDocument()
{
    // The solid front sheet serves only to build its clearance: its area plus 1.5 beyond its edge.
    // Cutting that from the back outline opens a gap where the sheets cross, and then the front's
    // own outline is added.
    const QPainterPath front = roundedRect(QRectF(3.5, 7.5, 11.5, 14), 2.2);
    const QPainterPath back = stroked(roundedRect(QRectF(9, 2.5, 11.5, 14), 2.2), 1.6);
    const QPainterPath frontClearance = stroked(front, 3).united(front);
    return back.subtracted(frontClearance).united(stroked(front, 1.6)).simplified();
}

QPainterPath boltInDisc()
{
    QPainterPath bolt(QPointF(5.5, 12.8));
    bolt.lineTo(12.3, 7);
    bolt.lineTo(11.4, 11);
    bolt.lineTo(18.5, 11.2);
    bolt.lineTo(11.7, 17);
    bolt.lineTo(12.6, 13);
    bolt.closeSubpath();
    return disc(QPointF(12, 12), 10).subtracted(bolt);
}

// A head in profile facing the trailing edge, with the folds of a brain inside.
QPainterPath headWithBrain()
{
    // The head outline is left open, starting and ending on the bottom edge (y 22), so stroking
    // draws no line along the base of the neck.
    QPainterPath head(QPointF(7, 22));
    head.lineTo(7, 17.5);
    head.cubicTo(4.2, 15.6, 3, 12.6, 3.2, 9.6);
    head.cubicTo(3.6, 4.8, 7.6, 2, 12, 2);
    head.cubicTo(16.4, 2, 19.2, 5, 19.4, 8.6);
    head.lineTo(21.2, 12.6);
    head.lineTo(19.4, 13.4);
    head.lineTo(19.4, 16.2);
    head.cubicTo(19.4, 17.4, 18.4, 18, 17.2, 18);
    head.lineTo(15.2, 18);
    head.lineTo(15.2, 22);
    QPainterPath brain(QPointF(8.2, 12.8));
    brain.cubicTo(6, 12.8, 6, 9.6, 7.8, 9.2);
    brain.cubicTo(7.6, 6.6, 10.6, 5.6, 12, 7);
    brain.cubicTo(13.6, 5.4, 16.6, 6.6, 16, 9);
    brain.cubicTo(17.6, 10, 16.8, 12.8, 14.6, 12.8);
    brain.closeSubpath();
    return stroked(head, 1.6)
            .united(stroked(brain, 1.3))
            .united(stroked(segment(QPointF(11.4, 12.8), QPointF(11.4, 15.4)), 1.3))
            .simplified();
}

QPainterPath folderFill()
{
    QPainterPath tab(QPointF(2, 6.5));
    tab.cubicTo(2, 5.4, 2.6, 4.5, 3.8, 4.5);
    tab.lineTo(9, 4.5);
    tab.lineTo(11, 7);
    tab.lineTo(2, 7);
    tab.closeSubpath();
    return roundedRect(QRectF(2, 6.5, 20, 13.5), 2).united(tab).simplified();
}
} // namespace

QHash<QString, std::function<QPainterPath()>> windowSymbolShapes()
{
    // Builds a new hash on every call. The values are drawing functions, not paths, so a shape is
    // only drawn when a caller invokes one.
    return {
            {QStringLiteral("macwindow"), macWindow},
            {QStringLiteral("rectangle.inset.filled.and.person.filled"), insetWithPerson},
            {QStringLiteral("clock.arrow.circlepath"), clockArrowCirclePath},
            {QStringLiteral("internaldrive.fill"), internalDrive},
            {QStringLiteral("safari.fill"), compass},
            {QStringLiteral("envelope.fill"), envelopeFill},
            {QStringLiteral("envelope"), envelopeOutline},
            {QStringLiteral("arrow.up.right.square"), arrowUpRightSquare},
            {QStringLiteral("arrow.counterclockwise"), arrowCounterclockwise},
            {QStringLiteral("sparkles"), sparkles},
            {QStringLiteral("shippingbox.fill"), shippingBox},
            {QStringLiteral("arrow.triangle.2.circlepath"), twoCirclingArrows},
            {QStringLiteral("arrow.down.circle.fill"), arrowDownCircle},
            {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), arrowsInDisc},
            {QStringLiteral("exclamationmark.shield.fill"), exclamationShield},
            {QStringLiteral("network.badge.shield.half.filled"), globeWithShield},
            {QStringLiteral("chevron.left.forwardslash.chevron.right"), codeBrackets},
            {QStringLiteral("doc.on.doc"), documentsOnDocument},
            {QStringLiteral("bolt.horizontal.circle.fill"), boltInDisc},
            {QStringLiteral("brain.head.profile"), headWithBrain},
            {QStringLiteral("folder.fill"), folderFill},
    };
}
