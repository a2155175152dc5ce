#pragma once

#include <QColor>
#include <QString>

class QPalette;

// A named colour with a light and a dark value, resolved each time it is drawn from the palette
// of the widget drawing it, so a change of the desktop's appearance shows at the next paint.
class DynamicColor
{
public:
    DynamicColor(QString name, QColor light, QColor dark);

    const QString &name() const { return m_name; }
    QColor light() const { return m_light; }
    QColor dark() const { return m_dark; }
    QColor resolved(const QPalette &palette) const;

    // A palette counts as dark when its window background is.
    static bool isDark(const QPalette &palette);

private:
    QString m_name;
    QColor m_light;
    QColor m_dark;
};
