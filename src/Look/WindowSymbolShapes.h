#pragma once

#include <QHash>
#include <QPainterPath>
#include <QString>

#include <functional>

// The bundled drawings of the symbols the windows use beyond the menu's: the settings panes'
// badges and links, drawn in the same 24 × 24 box as the rest.
QHash<QString, std::function<QPainterPath()>> windowSymbolShapes();
