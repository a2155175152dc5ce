#include "ContinuousShape.h"

#include <QPointF>

#include <algorithm>
#include <array>
#include <functional>

namespace ContinuousShape {
namespace {

// One corner, walked from the edge it comes from to the edge it goes to, in radii: `along` is
// the distance from the corner along the first edge, `across` the distance in from that edge.
// The walk is symmetric, so the same table serves all four corners.
struct CornerPoint
{
    qreal along;
    qreal across;
};

constexpr CornerPoint cornerStart{1.52866471, 0};
// Three cubic segments joined by two short straight pieces: {control 1, control 2, end}.
constexpr std::array<std::array<CornerPoint, 3>, 3> cornerCurves{{
        {{{1.08849323, 0}, {0.86840689, 0}, {0.66993427, 0.06549600}}},
        {{{0.37282392, 0.16905899}, {0.16905899, 0.37282392}, {0.07491100, 0.63149399}}},
        {{{0, 0.86840689}, {0, 1.08849323}, {0, 1.52866471}}},
}};
constexpr std::array<CornerPoint, 2> cornerJoins{
        {{0.63149399, 0.07491100}, {0.06549600, 0.66993427}}};

} // namespace

qreal effectiveRadius(const QRectF &rect, qreal radius)
{
    const qreal shorter = std::min(rect.width(), rect.height());
    return std::clamp(radius, qreal(0), shorter / 2 / cornerExtent);
}

QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    const qreal r = effectiveRadius(rect, radius);
    if (r <= 0 || rect.isEmpty()) {
        path.addRect(rect);
        return path;
    }
    const qreal left = rect.left();
    const qreal right = rect.right();
    const qreal top = rect.top();
    const qreal bottom = rect.bottom();
    // Clockwise from the top edge: each corner maps (along, across) onto the rectangle.
    const std::array<std::function<QPointF(CornerPoint)>, 4> corners{
            [&](CornerPoint p) { return QPointF(right - p.along * r, top + p.across * r); },
            [&](CornerPoint p) { return QPointF(right - p.across * r, bottom - p.along * r); },
            [&](CornerPoint p) { return QPointF(left + p.along * r, bottom - p.across * r); },
            [&](CornerPoint p) { return QPointF(left + p.across * r, top + p.along * r); },
    };
    path.moveTo(corners[3](cornerCurves[2][2]));
    for (const auto &map : corners) {
        path.lineTo(map(cornerStart));
        for (std::size_t i = 0; i < cornerCurves.size(); ++i) {
            const auto &curve = cornerCurves[i];
            path.cubicTo(map(curve[0]), map(curve[1]), map(curve[2]));
            if (i < cornerJoins.size())
                path.lineTo(map(cornerJoins[i]));
        }
    }
    path.closeSubpath();
    return path;
}

QPainterPath insideStrokePath(const QRectF &rect, qreal radius, qreal width)
{
    const qreal half = width / 2;
    return continuousRoundedRect(rect.adjusted(half, half, -half, -half),
                                 std::max(qreal(0), radius - half));
}

} // namespace ContinuousShape
