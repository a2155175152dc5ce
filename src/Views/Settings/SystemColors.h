#pragma once

#include <QColor>

// The desktop's named colours the settings panes draw badges and notices with (the light
// appearance's values), and the greys given by a white level.
namespace SystemColors {

inline const QColor red{255, 59, 48};
inline const QColor orange{255, 149, 0};
inline const QColor yellow{255, 204, 0};
inline const QColor green{52, 199, 89};
inline const QColor teal{48, 176, 199};
inline const QColor cyan{50, 173, 230};
inline const QColor blue{0, 122, 255};
inline const QColor indigo{88, 86, 214};
inline const QColor purple{175, 82, 222};
inline const QColor pink{255, 45, 85};
// The title of a button that destroys something: 4.5:1 and more on the desktop's button face.
inline const QColor destructive{215, 0, 21};

inline QColor white(qreal level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

} // namespace SystemColors
