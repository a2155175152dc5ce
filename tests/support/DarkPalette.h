#pragma once

#include <QColor>
#include <QPalette>

namespace QuillstemTest {

// The palette a desktop's dark appearance gives: dark window and fields, light text.
inline QPalette darkPalette(QPalette palette = QPalette())
{
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::Text, QColor(235, 235, 235));
    palette.setColor(QPalette::Button, QColor(60, 60, 62));
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    return palette;
}

} // namespace QuillstemTest
