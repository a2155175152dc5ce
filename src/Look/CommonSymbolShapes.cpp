/*
 * Draws the shared symbols as QPainterPaths in a 24-unit box, using Qt's path union and
 * subtraction together with the SymbolPaths helpers. Filled variants cut the inner mark out of a
 * solid shape so that it shows as a hole; outline variants stroke the shape and add the mark.
 * commonSymbolShapes() maps each symbol name to a function that builds its path anew on every
 * call, and some names share one builder.
 */
#include "CommonSymbolShapes.h"

#include "Look/SymbolPaths.h"

#include <QList>
#include <QTransform>

namespace {

using namespace SymbolPaths;

// Shared by the filled and outline warning symbols, so both use the same triangle.
QPainterPath warningTriangle()
{
    QPainterPath path;
    path.moveTo(12, 2.5);
    path.lineTo(22.5, 21);
    path.lineTo(1.5, 21);
    path.closeSubpath();
    return path;
}

// Two subpaths: a bar from y 8 to 15.5 and a dot centred at y 18 with radius 1.4, leaving a gap of
// 1.1 between them.
QPainterPath exclamationMark()
{
    QPainterPath mark;
    mark.addRoundedRect(QRectF(10.75, 8, 2.5, 7.5), 1.2, 1.2);
    mark.addEllipse(QPointF(12, 18), 1.4, 1.4);
    return mark;
}

// The tip sits at y 12, the box's vertical middle.
QPainterPath playFill()
{
    QPainterPath path;
    path.moveTo(6, 3.5);
    path.lineTo(20.5, 12);
    path.lineTo(6, 20.5);
    path.closeSubpath();
    return path;
}

QPainterPath triangleFill()
{
    // The mark is cut out of the filled triangle.
    return warningTriangle().subtracted(exclamationMark());
}

QPainterPath triangleOutline()
{
    // The mark is united rather than subtracted, so it stays solid inside the stroked triangle.
    return stroked(warningTriangle(), 1.8).united(exclamationMark());
}

// A 4-wide speaker bar centred across the top; the three handheld symbols differ only in body rect
// and corner radius.
QPainterPath handheld(const QRectF &body, qreal radius)
{
    QPainterPath path = stroked(roundedRect(body, radius), 1.6);
    path.addRoundedRect(QRectF(body.center().x() - 2, body.top() + 1.6, 4, 1.2), 0.6, 0.6);
    return path;
}

QPainterPath laptop()
{
    QPainterPath path = stroked(roundedRect(QRectF(4, 5, 16, 11), 1.5), 1.6);
    path.addRoundedRect(QRectF(1.5, 17.5, 21, 2), 1, 1);
    // addRoundedRect only appends a subpath, so simplified() merges intersecting subpaths;
    // otherwise the default odd-even fill would leave holes where they overlap.
    return path.simplified();
}

QPainterPath desktop()
{
    QPainterPath path = stroked(roundedRect(QRectF(2.5, 3.5, 19, 13), 1.5), 1.6);
    // The stand runs from the screen's bottom edge to the top of the foot, so simplified() joins
    // the three parts into one shape.
    path.addRect(QRectF(10.5, 16.5, 3, 3));
    path.addRoundedRect(QRectF(7, 19.5, 10, 1.6), 0.8, 0.8);
    return path.simplified();
}

QPainterPath watch()
{
    QPainterPath path = stroked(roundedRect(QRectF(6.5, 6, 11, 12), 3), 1.6);
    // Each strap overlaps the case's stroked edge slightly, so they merge with it.
    path.addRoundedRect(QRectF(8.5, 1.5, 7, 4), 1, 1);
    path.addRoundedRect(QRectF(8.5, 18.5, 7, 4), 1, 1);
    return path.simplified();
}

QPainterPath television()
{
    QPainterPath path = stroked(roundedRect(QRectF(2, 4, 20, 13), 1.5), 1.6);
    path.addRoundedRect(QRectF(7, 19, 10, 1.6), 0.8, 0.8);
    return path.simplified();
}

QPainterPath headset()
{
    QPainterPath visor;
    visor.addRoundedRect(QRectF(2, 7, 20, 10), 5, 5);
    QPainterPath bridge;
    bridge.addEllipse(QPointF(12, 17.5), 2.6, 2.6);
    // The bridge is cut from the visor before stroking, so the outline follows the notch.
    return stroked(visor.subtracted(bridge), 1.6);
}

QPainterPath gear()
{
    QPainterPath teeth;
    // Each tooth is the same rect at the top of the box, turned in 45° steps; e.g. tooth 2 is
    // turned 90° and sits at the right.
    for (int tooth = 0; tooth < 8; ++tooth) {
        QPainterPath one;
        one.addRoundedRect(QRectF(10.25, 1.5, 3.5, 5), 1, 1);
        QTransform turn;
        // Translating to the centre, rotating and translating back makes the turn pivot on (12,
        // 12) rather than on the origin.
        turn.translate(12, 12);
        turn.rotate(tooth * 45.0);
        turn.translate(-12, -12);
        teeth = teeth.united(turn.map(one));
    }
    QPainterPath body;
    body.addEllipse(QPointF(12, 12), 7.5, 7.5);
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 12), 3, 3);
    // The teeth span y 1.5 to 6.5 and the body starts at 4.5, so they overlap by 2 and merge into
    // one outline before the hole is cut.
    return teeth.united(body).subtracted(hole);
}

QPainterPath sliders()
{
    // Three tracks, each with its knob at a different place.
    QPainterPath path;
    // Each knob's y sets its track's height, and its x sets where the knob sits along the track
    // from 3 to 21.
    const QList<QPointF> knobs{{15.5, 6}, {8.5, 12}, {13.5, 18}};
    for (const QPointF &knob : knobs) {
        path = path.united(stroked(segment(QPointF(3, knob.y()), QPointF(21, knob.y())), 1.6));
        path = path.united(disc(knob, 2.7));
    }
    return path;
}

QPainterPath terminal()
{
    QPainterPath prompt(QPointF(6.5, 9));
    prompt.lineTo(10, 12);
    prompt.lineTo(6.5, 15);
    QPainterPath cut = stroked(prompt, 1.8);
    cut.addRoundedRect(QRectF(11.5, 14.2, 6, 1.8), 0.9, 0.9);
    // The prompt and the underscore are cut out of a solid panel so they show through it.
    return roundedRect(QRectF(2, 3.5, 20, 17), 3.5).subtracted(cut);
}

QPainterPath infoCircle()
{
    QPainterPath letter = disc(QPointF(12, 7.3), 1.5);
    letter.addRoundedRect(QRectF(10.9, 10, 2.2, 7.8), 1.1, 1.1);
    // The dot and the stem are holes in the filled disc.
    return disc(QPointF(12, 12), 10).subtracted(letter);
}

QPainterPath dock()
{
    QPainterPath path = stroked(roundedRect(QRectF(2.5, 4, 19, 16), 2.5), 1.6);
    path.addRoundedRect(QRectF(5.5, 15, 13, 2.5), 1.25, 1.25);
    return path.simplified();
}

QPainterPath bellWithBadge()
{
    QPainterPath bell(QPointF(3.5, 18));
    bell.lineTo(5.8, 15.2);
    bell.lineTo(5.8, 10.5);
    bell.cubicTo(5.8, 6.6, 8.4, 3.8, 12, 3.8);
    bell.cubicTo(15.6, 3.8, 18.2, 6.6, 18.2, 10.5);
    bell.lineTo(18.2, 15.2);
    bell.lineTo(20.5, 18);
    bell.closeSubpath();
    bell = bell.united(disc(QPointF(12, 19.5), 2.4));
    // The badge sits apart from the bell, with a gap around it.
    const QPointF badge(18.8, 5.2);
    // Cutting a disc of radius 4.6 and adding one of radius 3.3 at the same centre leaves a ring
    // 1.3 wide between the badge and the bell.
    return bell.subtracted(disc(badge, 4.6)).united(disc(badge, 3.3));
}

QPainterPath power()
{
    QPainterPath ring;
    // The arc starts at 125° and sweeps 290° to 55°, leaving a 70° gap centred on the top for the
    // vertical stroke.
    ring.arcMoveTo(QRectF(4.5, 5, 15, 15), 125);
    ring.arcTo(QRectF(4.5, 5, 15, 15), 125, 290);
    return stroked(ring, 2).united(stroked(segment(QPointF(12, 2.8), QPointF(12, 11)), 2));
}

QPainterPath playPause()
{
    QPainterPath path(QPointF(2.5, 5.5));
    path.lineTo(11.5, 12);
    path.lineTo(2.5, 18.5);
    path.closeSubpath();
    // Two rounded bars to the right of the triangle; simplified() merges them all into one path.
    path.addRoundedRect(QRectF(14, 5.5, 2.8, 13), 1, 1);
    path.addRoundedRect(QRectF(18.6, 5.5, 2.8, 13), 1, 1);
    return path.simplified();
}

QPainterPath checkmarkShield()
{
    QPainterPath check(QPointF(8, 12));
    check.lineTo(11, 15);
    check.lineTo(16.2, 8.6);
    // The check is stroked first, so it cuts a 2.2-wide line out of the filled shield.
    return shield().subtracted(stroked(check, 2.2));
}

QPainterPath xmarkCircle()
{
    const QPainterPath cross
            = stroked(segment(QPointF(8.3, 8.3), QPointF(15.7, 15.7)), 2.2)
                      .united(stroked(segment(QPointF(15.7, 8.3), QPointF(8.3, 15.7)), 2.2));
    // The two stroked diagonals are united before subtracting, so their crossing is cut only once.
    return disc(QPointF(12, 12), 10).subtracted(cross);
}

QPainterPath checkmarkCircle()
{
    QPainterPath check(QPointF(7.4, 12.4));
    check.lineTo(10.7, 15.6);
    check.lineTo(16.6, 8.6);
    return disc(QPointF(12, 12), 10).subtracted(stroked(check, 2.2));
}

QPainterPath chevronRight()
{
    QPainterPath chevron(QPointF(8.5, 4));
    chevron.lineTo(16, 12);
    chevron.lineTo(8.5, 20);
    return stroked(chevron, 2.6);
}

// Same prompt as terminal(), drawn as an outline and added rather than cut out; the underscore is
// 1.7 tall to match the prompt's stroke.
QPainterPath terminalOutline()
{
    QPainterPath prompt(QPointF(6.5, 9));
    prompt.lineTo(10, 12);
    prompt.lineTo(6.5, 15);
    QPainterPath path = stroked(roundedRect(QRectF(2.5, 4, 19, 16), 3), 1.6);
    path = path.united(stroked(prompt, 1.7));
    path.addRoundedRect(QRectF(11.5, 14.2, 6, 1.7), 0.85, 0.85);
    return path.simplified();
}

// The configuration window's shapes.
QPainterPath folderOutline()
{
    return stroked(folder(), 1.6);
}

QPainterPath folderWithQuestion()
{
    // The hook of the question mark is two curves ending at (12, 14); the dot is added below it at
    // y 16.3.
    QPainterPath mark(QPointF(9.8, 11));
    mark.cubicTo(9.8, 8.8, 14.2, 8.8, 14.2, 11);
    mark.cubicTo(14.2, 12.4, 12, 12.4, 12, 14);
    QPainterPath path = folderOutline().united(stroked(mark, 1.5));
    path.addEllipse(QPointF(12, 16.3), 0.9, 0.9);
    return path.simplified();
}

QPainterPath stackedLayers()
{
    QPainterPath path;
    // The layers are drawn from the bottom one (top 12) upwards, each a diamond 8 tall; uniting
    // the stroked outlines merges the lines where the layers cross.
    for (const qreal top : {12.0, 8.0, 4.0}) {
        QPainterPath layer(QPointF(12, top));
        layer.lineTo(21, top + 4);
        layer.lineTo(12, top + 8);
        layer.lineTo(3, top + 4);
        layer.closeSubpath();
        path = path.united(stroked(layer, 1.5));
    }
    return path;
}

QPainterPath pencil()
{
    QPainterPath body(QPointF(16, 3.5));
    body.lineTo(20.5, 8);
    body.lineTo(8.5, 20);
    body.lineTo(3, 21);
    body.lineTo(4, 15.5);
    body.closeSubpath();
    // The short stroke across the body marks off the end from the shaft.
    return stroked(body, 1.7).united(stroked(segment({13.5, 6}, {18, 10.5}), 1.5));
}

QPainterPath checkmark()
{
    QPainterPath check(QPointF(4, 12.5));
    check.lineTo(9.5, 18);
    check.lineTo(20, 6);
    return stroked(check, 2.6);
}

} // namespace

// Each call builds a new table, with lambdas for one-off shapes; "gearshape" and "gearshape.fill"
// both map to gear and draw the same filled gear.
QHash<QString, std::function<QPainterPath()>> commonSymbolShapes()
{
    return {
            {QStringLiteral("play.fill"), playFill},
            {QStringLiteral("stop.fill"),
             [] {
                 return roundedRect(QRectF(4.5, 4.5, 15, 15), 2.5);
             }},
            {QStringLiteral("exclamationmark.triangle.fill"), triangleFill},
            {QStringLiteral("exclamationmark.triangle"), triangleOutline},
            {QStringLiteral("square.dashed"),
             [] {
                 return stroked(roundedRect(QRectF(3.5, 3.5, 17, 17), 3), 1.6, {2.2, 1.8});
             }},
            {QStringLiteral("iphone"),
             [] {
                 return handheld(QRectF(6.5, 2, 11, 20), 2.5);
             }},
            {QStringLiteral("ipod"),
             [] {
                 return handheld(QRectF(7, 2.5, 10, 19), 2.5);
             }},
            {QStringLiteral("ipad"),
             [] {
                 return handheld(QRectF(3.5, 2, 17, 20), 2);
             }},
            {QStringLiteral("laptopcomputer"), laptop},
            {QStringLiteral("desktopcomputer"), desktop},
            {QStringLiteral("applewatch"), watch},
            {QStringLiteral("appletv"), television},
            {QStringLiteral("vision.pro"), headset},
            {QStringLiteral("gearshape.fill"), gear},
            {QStringLiteral("slider.horizontal.3"), sliders},
            {QStringLiteral("terminal.fill"), terminal},
            {QStringLiteral("info.circle.fill"), infoCircle},
            {QStringLiteral("dock.rectangle"), dock},
            {QStringLiteral("bell.badge.fill"), bellWithBadge},
            {QStringLiteral("power"), power},
            {QStringLiteral("playpause.fill"), playPause},
            {QStringLiteral("checkmark.shield.fill"), checkmarkShield},
            {QStringLiteral("xmark.circle.fill"), xmarkCircle},
            {QStringLiteral("checkmark.circle.fill"), checkmarkCircle},
            {QStringLiteral("circle.fill"),
             [] {
                 return disc(QPointF(12, 12), 10);
             }},
            {QStringLiteral("chevron.right"), chevronRight},
            {QStringLiteral("terminal"), terminalOutline},
            {QStringLiteral("plus"),
             [] {
                 return stroked(segment({12, 4}, {12, 20}), 2.2)
                         .united(stroked(segment({4, 12}, {20, 12}), 2.2));
             }},
            {QStringLiteral("minus"),
             [] {
                 return stroked(segment({4, 12}, {20, 12}), 2.2);
             }},
            {QStringLiteral("gearshape"), gear},
            {QStringLiteral("pencil"), pencil},
            {QStringLiteral("checkmark"), checkmark},
            {QStringLiteral("folder"), folderOutline},
            {QStringLiteral("folder.badge.questionmark"), folderWithQuestion},
            {QStringLiteral("square.stack.3d.up"), stackedLayers},
    };
}
