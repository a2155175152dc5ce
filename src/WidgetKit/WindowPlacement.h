#pragma once

#include <QList>
#include <QRect>

class QScreen;
class QWidget;

// Where our windows open and how far they may grow: on the screen of the window the user is
// working in, and never past that screen's available area (the desktop's panels and docks
// excluded), whatever size they were made at or remembered with.
namespace WindowPlacement {

// The screen of the active window, else the primary screen, else the window's own.
QScreen *activeScreen(const QWidget *window);
// The available area of the screen the window is on; empty without a screen.
QRect availableArea(const QWidget *window);

// The frame moved, never resized, so that as much of it as fits lies inside the area; where it is
// larger than the area, its top left corner stays inside (the title bar and the first controls).
QRect keptInside(QRect frame, const QRect &area);
// The frame made no larger than the area and then moved inside it: a frame remembered on a
// larger screen, or made at a size the screen lacks, fits whole, its buttons in reach.
QRect fittedInside(QRect frame, const QRect &area);
// A frame of that size, made no larger than the area, centred on it.
QRect centredIn(QSize size, const QRect &area);
// Where a frame of that size lies inside the area: centred when that covers none of the
// obstacles, else beside them, shrunk towards the minimum size where it must be; where even that
// does not fit, the place they cover least.
QRect besideObstacles(QSize size, QSize minimum, const QRect &area, const QList<QRect> &obstacles);

// A window and the floating panels placed around it.
struct Arrangement
{
    QRect frame;
    QList<QRect> panels;
};
// Where a window opens among floating panels that stay above it: where it was asked when no
// panel covers it there; else beside the panels as they are, else beside them once they have
// stepped into a corner of the area. On a screen too small for both, the window keeps its size
// and it and the panels take the places where the panels cover least of its controls (its
// scroll bars and buttons, given relative to the frame's top left corner), so that whatever is
// hidden can still be scrolled to and nothing the user needs is out of reach.
Arrangement besidePanels(QRect frame,
                         QSize minimum,
                         const QRect &area,
                         const QList<QRect> &panels,
                         const QList<QRect> &controls);

// Centres the window on the active screen's available area, no larger than it.
void centreOnActiveScreen(QWidget *window);
// Makes the window fit the area and moves it inside: its least size lowered only as far as the
// area needs, and given back whole on a larger area, so that a small screen once is not a small
// window for good.
void fitInside(QWidget *window, const QRect &area);
// Gives a shown window its frame made to fit the available area of the screen it is on. Every
// window placed here is fitted again each time it is shown and each time that screen's size or
// area changes while it is shown, and takes the least size of another screen it moves to.
void fitOnScreen(QWidget *window);
// Moves the window back inside the available area of its screen.
void keepOnScreen(QWidget *window);
// Our visible windows that stay above the others (the progress panels), but the given one.
QList<QWidget *> floatingPanels(const QWidget *except);
// Makes a window about to be shown (a modal alert without a parent) transient for the floating
// panel it is raised over, the active one, else one that shows: every window manager that honours
// the hint keeps it above that panel. Once shown it is centred on the panel, inside the available
// area of the panel's screen. Nothing without a panel.
void raiseOverFloatingPanel(QWidget *window);
// Puts the window's frame where it was asked, unless a floating panel would cover it there: then
// as `besidePanels` arranges the two, the panels moved where it says. A panel that still covers
// part of it steps below it until it is hidden.
void placeClearOfFloatingPanels(QWidget *window, QRect frame, const QRect &area);

} // namespace WindowPlacement
