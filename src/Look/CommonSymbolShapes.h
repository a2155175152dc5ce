#pragma once

#include <QHash>
#include <QPainterPath>
#include <QString>

#include <functional>

// The bundled drawings of the symbols the menus and most windows share: run and stop, the
// warnings, the devices, settings and the configuration window's, in a 24 × 24 box like the
// symbols they stand for at menu-bar size.
QHash<QString, std::function<QPainterPath()>> commonSymbolShapes();
