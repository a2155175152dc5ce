#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace QuillstemTest {

// The area the desktop leaves to windows on the primary screen.
inline QRect workArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Where a window lies, its least size and the work area, for a failure's message.
inline QString describePlacement(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect area = workArea();
    return QStringLiteral("frame %1,%2 %3x%4, least %5x%6, work area %7,%8 %9x%10")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(window->minimumWidth())
            .arg(window->minimumHeight())
            .arg(area.x())
            .arg(area.y())
            .arg(area.width())
            .arg(area.height());
}

} // namespace QuillstemTest
