#pragma once

#include <QPainterPath>
#include <QRectF>

// Rounded rectangles with continuous corners: the curvature eases into the straight edges
// instead of jumping at a quarter circle, which is the look every card and badge here has.
namespace ContinuousShape {

// Each corner spans this many radii along both of its edges.
inline constexpr qreal cornerExtent = 1.52866483;

// The radius actually used: corners never reach past the middle of the shorter side.
[[nodiscard]] qreal effectiveRadius(const QRectF &rect, qreal radius);

[[nodiscard]] QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius);

// The outline of a `width`-wide stroke drawn inside the shape's border, as a path to stroke
// with a pen of that width (the hairline stays within the bounds).
[[nodiscard]] QPainterPath insideStrokePath(const QRectF &rect, qreal radius, qreal width);

} // namespace ContinuousShape
