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
// Closed outlines that several symbols share: a shield and a folder with its tab.
QPainterPath shield();
QPainterPath folder();

} // namespace SymbolPaths
