#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

// The few strokes every bundled symbol is drawn with, in a 24 × 24 box.
namespace SymbolPaths {

QPainterPath stroked(const QPainterPath &outline, qreal width, const QList<qreal> &dashes = {});
QPainterPath roundedRect(const QRectF &rect, qreal radius);
QPainterPath disc(QPointF center, qreal radius);
QPainterPath segment(QPointF from, QPointF to);
// The filled outline of a shield filling the box.
QPainterPath shield();
// The closed outline of a folder with its tab.
QPainterPath folder();

} // namespace SymbolPaths
