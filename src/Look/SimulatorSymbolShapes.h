#pragma once

#include <QHash>
#include <QPainterPath>
#include <QString>

#include <functional>

// The bundled drawings of the symbols the simulator manager uses beyond the others': its list
// placeholders, its notices and its buttons, drawn in the same 24 × 24 box.
QHash<QString, std::function<QPainterPath()>> simulatorSymbolShapes();
