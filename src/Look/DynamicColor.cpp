/*
 * Resolves a colour to its light or dark value from the given palette.
 */
#include "DynamicColor.h"

#include <QPalette>

#include <utility>

DynamicColor::DynamicColor(QString name, QColor light, QColor dark)
    : m_name(std::move(name))
    , m_light(light)
    , m_dark(dark)
{ }

QColor DynamicColor::resolved(const QPalette &palette) const
{
    return isDark(palette) ? m_dark : m_light;
}

bool DynamicColor::isDark(const QPalette &palette)
{
    // A window lightness of 0.5 or more counts as light.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}
