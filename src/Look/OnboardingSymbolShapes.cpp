/*
 * Draws the onboarding symbols as QPainterPaths in the same 24-unit box, using the SymbolPaths
 * helpers and Qt's path union and subtraction. onboardingSymbolShapes() maps each symbol name to
 * the function that builds its path, and makes a new table on every call.
 */
#include "OnboardingSymbolShapes.h"

#include "Look/SymbolPaths.h"

#include <QTransform>

namespace {

using namespace SymbolPaths;

QPainterPath hammer()
{
    // The head across the top, the handle down to the lower left.
    QPainterPath head;
    head.addRoundedRect(QRectF(7, 3, 13, 5.5), 1.5, 1.5);
    QPainterPath handle;
    // The handle is built hanging from its top centre at the origin, so the transform below places
    // and tilts it about that point.
    handle.addRoundedRect(QRectF(-1.6, 0, 3.2, 14), 1.6, 1.6);
    QTransform place;
    // It is moved to (13.5, 8), the head's bottom edge, then turned 35°, which swings its lower
    // end to about (5.5, 19.5).
    place.translate(13.5, 8);
    place.rotate(35);
    // The small block overlaps the head by 1 and extends its left end.
    return head.united(place.map(handle)).united(roundedRect(QRectF(4, 4, 4, 3.5), 1));
}

QPainterPath laptopAndPhone()
{
    QPainterPath path = stroked(roundedRect(QRectF(2, 5, 14, 10), 1.3), 1.5);
    path.addRoundedRect(QRectF(0.5, 16, 17, 1.8), 0.9, 0.9);
    // The phone stands in front of the laptop's right edge, with a gap around it.
    const QRectF phone(15.5, 8, 7, 13);
    // Subtracting before uniting is what makes the gap; done the other way round, the cut would
    // also remove the phone's outline.
    path = path.subtracted(roundedRect(phone.adjusted(-1.4, -1.4, 1.4, 1.4), 2.6));
    path = path.united(stroked(roundedRect(phone, 1.8), 1.5));
    return path.simplified();
}

QPainterPath curlyBraces()
{
    QPainterPath left(QPointF(9, 3.5));
    left.cubicTo(6, 3.5, 6.5, 6, 6.5, 8.5);
    left.cubicTo(6.5, 10.5, 5.5, 12, 3.5, 12);
    left.cubicTo(5.5, 12, 6.5, 13.5, 6.5, 15.5);
    left.cubicTo(6.5, 18, 6, 20.5, 9, 20.5);
    // The matrix maps x to 24 − x, so the right brace is the left one mirrored about x 12.
    const QPainterPath right = QTransform(-1, 0, 0, 1, 24, 0).map(left);
    return stroked(left, 1.8).united(stroked(right, 1.8));
}

// The stem runs straight down for size units from the tip; every other corner is a fraction of
// size, so the arrow scales; e.g. size 13 puts the tail's far corner at the tip plus (8.3, 13).
QPainterPath arrowPointer(QPointF tip, qreal size)
{
    QPainterPath arrow(tip);
    arrow.lineTo(tip + QPointF(0, size));
    arrow.lineTo(tip + QPointF(0.28 * size, 0.74 * size));
    arrow.lineTo(tip + QPointF(0.5 * size, 1.08 * size));
    arrow.lineTo(tip + QPointF(0.64 * size, 1.0 * size));
    arrow.lineTo(tip + QPointF(0.44 * size, 0.68 * size));
    arrow.lineTo(tip + QPointF(0.78 * size, 0.68 * size));
    arrow.closeSubpath();
    return arrow;
}

QPainterPath cursorClick()
{
    QPainterPath path = arrowPointer(QPointF(10, 9), 13);
    // Three short rays where the click happens.
    path = path.united(stroked(segment({8, 6.5}, {6.5, 3.5}), 1.6));
    path = path.united(stroked(segment({6.5, 8.5}, {3.5, 7.5}), 1.6));
    path = path.united(stroked(segment({11.5, 6}, {12.5, 2.8}), 1.6));
    return path;
}

QPainterPath menuAndCursor()
{
    QPainterPath path = stroked(roundedRect(QRectF(2, 2.5, 14, 12), 2), 1.5);
    for (const qreal y : {6.0, 8.8, 11.6})
        path = path.united(stroked(segment({5, y}, {13, y}), 1.3));
    const QPainterPath arrow = arrowPointer(QPointF(13.5, 10.5), 11);
    // Subtracting the arrow stroked at width 3 clears a margin around it before the arrow itself
    // is added.
    return path.subtracted(stroked(arrow, 3)).united(arrow);
}

QPainterPath applicationGrid()
{
    // Three rows of three dots: the desktop's way to every application.
    QPainterPath path;
    for (const qreal y : {5.0, 12.0, 19.0}) {
        for (const qreal x : {5.0, 12.0, 19.0})
            path.addPath(disc(QPointF(x, y), 2.3));
    }
    return path;
}

QPainterPath wifi()
{
    QPainterPath path = disc(QPointF(12, 18.5), 1.9);
    for (const qreal radius : {5.5, 9.5, 13.5}) {
        // The arcs share the centre (12, 19) and run from 50° to 130°, an 80° fan opening upwards;
        // the three radii give the three bands.
        const QRectF bounds(12 - radius, 19 - radius, 2 * radius, 2 * radius);
        QPainterPath arc;
        arc.arcMoveTo(bounds, 50);
        arc.arcTo(bounds, 50, 80);
        path = path.united(stroked(arc, 2));
    }
    return path;
}

QPainterPath fullBattery()
{
    QPainterPath path = stroked(roundedRect(QRectF(1.5, 7, 18.5, 10), 2.6), 1.4);
    // The inner bar is the full charge, and the small rounded rect at the right is the terminal.
    path.addRoundedRect(QRectF(3.5, 9, 14.5, 6), 1.2, 1.2);
    path.addRoundedRect(QRectF(21, 10, 1.8, 4), 0.9, 0.9);
    return path.simplified();
}

QPainterPath arrowUp()
{
    QPainterPath head(QPointF(5, 11));
    head.lineTo(12, 4);
    head.lineTo(19, 11);
    // The shaft starts at 4.5, just below the head's point at 4, so its end is hidden inside the
    // stroked point.
    return stroked(head, 2.4).united(stroked(segment({12, 4.5}, {12, 20.5}), 2.4));
}

QPainterPath folderWithPlus()
{
    QPainterPath plus = stroked(segment({12, 10.2}, {12, 16.2}), 1.6);
    plus = plus.united(stroked(segment({9, 13.2}, {15, 13.2}), 1.6));
    // The plus is centred at (12, 13.2) inside the folder outline.
    return stroked(folder(), 1.6).united(plus);
}

QPainterPath lockShield()
{
    QPainterPath shackle(QPointF(9.6, 11));
    shackle.lineTo(9.6, 9.4);
    shackle.cubicTo(9.6, 6.4, 14.4, 6.4, 14.4, 9.4);
    shackle.lineTo(14.4, 11);
    QPainterPath lock = stroked(shackle, 1.5);
    // The shackle's lower ends at y 11 reach 0.4 into the body, which starts at 10.6, so the two
    // parts meet.
    lock.addRoundedRect(QRectF(8.4, 10.6, 7.2, 5.6), 1, 1);
    return stroked(shield(), 1.5).united(lock);
}

} // namespace

QHash<QString, std::function<QPainterPath()>> onboardingSymbolShapes()
{
    // Every name maps to its own builder.
    return {
            {QStringLiteral("hammer.fill"), hammer},
            {QStringLiteral("macbook.and.iphone"), laptopAndPhone},
            {QStringLiteral("curlybraces"), curlyBraces},
            {QStringLiteral("cursorarrow.click"), cursorClick},
            {QStringLiteral("contextualmenu.and.cursorarrow"), menuAndCursor},
            {QStringLiteral("circle.grid.3x3.fill"), applicationGrid},
            {QStringLiteral("wifi"), wifi},
            {QStringLiteral("battery.100"), fullBattery},
            {QStringLiteral("arrow.up"), arrowUp},
            {QStringLiteral("folder.badge.plus"), folderWithPlus},
            {QStringLiteral("lock.shield"), lockShield},
    };
}
