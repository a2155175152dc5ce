#pragma once

#include <QList>
#include <QRect>

class QScreen;
class QWidget;

// Where our windows open and how far they may grow: on the screen of the window the user is
// working in, and never past that screen's available area (the desktop's panels and docks
// excluded).
namespace WindowPlacement {

// The screen of the active window, else the primary screen, else the window's own.
QScreen *activeScreen(const QWidget *window);
// The available area of the screen the window is on; empty without a screen.
QRect availableArea(const QWidget *window);

// The frame moved, never resized, so that as much of it as fits lies inside the area; where it is
// larger than the area, its top left corner stays inside (the title bar and the first controls).
QRect keptInside(QRect frame, const QRect &area);
// Where a frame of that size lies inside the area: centred when that covers none of the
// obstacles, else beside them, shrunk towards the minimum size where it must be; where even that
// does not fit, the place they cover least.
QRect besideObstacles(QSize size, QSize minimum, const QRect &area, const QList<QRect> &obstacles);

// Centres the window on the active screen's available area, kept inside it.
void centreOnActiveScreen(QWidget *window);
// Moves the window back inside the available area of its screen.
void keepOnScreen(QWidget *window);
// Our visible windows that stay above the others (the progress panels), but the given one.
QList<QWidget *> floatingPanels(const QWidget *except);
// Puts the window's frame where it was asked, unless a floating panel would cover it there: then
// beside the panels, and where there is no room beside them, the panels first step into the
// top-right corner of the area, out of the way.
void placeClearOfFloatingPanels(QWidget *window, QRect frame, const QRect &area);

} // namespace WindowPlacement
